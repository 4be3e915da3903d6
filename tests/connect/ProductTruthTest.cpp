// The running program tells the truth: a connection made or dropped by somebody else shows
// within about a second, a click on a state the window no longer shows only brings it up to date,
// a modem plugged in or pulled out shows within about a second, and a connect that fails says why
// once the window shows the real state again.
#include <gtest/gtest.h>

#include "ConnectModem.h"
#include "ProductWindow.h"
#include "profiles/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using testsupport::ChildProcess;
using testsupport::ScenarioFile;
using testsupport::WaitUntil;
using testsupport::WindowText;
using namespace producttest;
using namespace connecttest;

namespace {

class ProductTruth : public ::testing::Test
{
protected:
    void SetUp() override { WriteModem(scenario, 100, L"500", L"500"); }
    void TearDown() override
    {
        if (!window)
            return;
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, product.WaitForExit(10000));
    }
    void AddModemProfile()
    {
        scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    }
    // Starts the program and waits for the Status page to show `line`.
    void Start(const wchar_t* line)
    {
        ASSERT_TRUE(product.StartProduct());
        window = product.WaitForWindow(TITLE);
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(WaitUntil([&] { return (statusLine = StatusLineOf(window)) != nullptr; }, 10000));
        ASSERT_TRUE(Shows(line, 5000)) << testing::PrintToString(WindowText(statusLine));
    }
    bool Shows(const wchar_t* line, DWORD withinMs)
    {
        return WaitUntil([&] { return WindowText(statusLine) == line; }, withinMs);
    }
    // Milliseconds until the Status page shows `line`; past `limitMs` when it never did.
    ULONGLONG TimeUntilShown(const wchar_t* line, DWORD limitMs)
    {
        ULONGLONG start = GetTickCount64();
        Shows(line, limitMs + 2000);
        return GetTickCount64() - start;
    }
    void ClickConnection() { Click(GetDlgItem(window, CONNECTION_BUTTON)); }
    // Waits for the program's message box and gives its text; the box is closed with OK.
    std::wstring AnswerMessage(std::wstring* lineMeanwhile, const std::wstring& screenshot)
    {
        HWND box = nullptr;
        if (!WaitUntil([&] { return (box = MessageBoxOf(product.Id())) != nullptr; }, 8000))
            return L"(no message)";
        if (lineMeanwhile)
            *lineMeanwhile = WindowText(statusLine);
        WaitUntil([] { return false; }, 300);  // let it paint
        EXPECT_FALSE(testsupport::SaveScreenshot(nullptr, screenshot).empty());
        std::wstring text = testsupport::ControlText(box, MESSAGE_TEXT);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitUntil([&] { return MessageBoxOf(product.Id()) == nullptr; }, 5000));
        return text;
    }

    ScenarioFile scenario{L"product-truth"};
    ChildProcess product;
    HWND window = nullptr;
    HWND statusLine = nullptr;
};

TEST_F(ProductTruth, AConnectionMadeOrDroppedOutsideShowsWithinASecond)
{
    Start(L"Disconnected, Home Network");
    // Another program connects, and the network later drops the connection.
    scenario.Set(MODEM, L"ActivationState", 1);
    EXPECT_LT(TimeUntilShown(L"Connected, Home Network", 1500), 1500u) << testing::PrintToString(WindowText(statusLine));
    scenario.Set(MODEM, L"ActivationState", 3);
    EXPECT_LT(TimeUntilShown(L"Disconnected, Home Network", 1500), 1500u) << testing::PrintToString(WindowText(statusLine));
}

TEST_F(ProductTruth, AClickOnAStateNoLongerTrueOnlyShowsTheRealOne)
{
    // Without the service's events the window learns of an outside change only when it reads
    // the state again.
    scenario.Set(L"Fail", L"IMbnConnectionManager.FindConnectionPoint", L"E_FAIL");
    AddModemProfile();
    Start(L"Disconnected, Home Network");
    scenario.Set(MODEM, L"ActivationState", 1);
    WaitUntil([] { return false; }, 1500);
    ASSERT_EQ(L"Disconnected, Home Network", WindowText(statusLine));

    // The user clicks "connect" on what still reads disconnected: the window shows the truth and
    // nothing is disconnected.
    ClickConnection();
    EXPECT_TRUE(Shows(L"Connected, Home Network", 3000)) << testing::PrintToString(WindowText(statusLine));
    WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(1, scenario.GetInt(MODEM, L"ActivationState", -1));
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastConnectProfile"));
    EXPECT_EQ(L"Connected, Home Network", WindowText(statusLine));

    // A second click, on the state now shown, acts on it.
    WaitUntil([] { return false; }, 1100);
    ClickConnection();
    EXPECT_TRUE(WaitUntil([&] { return scenario.GetInt(MODEM, L"ActivationState", -1) != 1; }, 3000));
}

TEST_F(ProductTruth, AModemPluggedInOrPulledOutShowsWithinASecond)
{
    Start(L"Disconnected, Home Network");
    scenario.Remove(MODEM);
    EXPECT_LT(TimeUntilShown(L"No device detected...", 1500), 1500u) << testing::PrintToString(WindowText(statusLine));
    WaitUntil([] { return false; }, 300);
    EXPECT_FALSE(testsupport::SaveScreenshot(window, L"truth-modem-pulled-out").empty());

    WriteModem(scenario, 100, L"500", L"500");
    EXPECT_LT(TimeUntilShown(L"Disconnected, Home Network", 2000), 2000u) << testing::PrintToString(WindowText(statusLine));
    EXPECT_EQ(L"Veromark Mobile", testsupport::ControlText(GetParent(statusLine), 1017));
}

TEST_F(ProductTruth, AConnectTheNetworkRefusesSaysWhyAfterTheWindowShowsTheRealState)
{
    AddModemProfile();
    scenario.Set(MODEM, L"ConnectOutcome", L"refuse");
    scenario.Set(MODEM, L"ConnectFailStatus", L"0x800704C9");  // the remote computer refused the connection
    Start(L"Disconnected, Home Network");
    ClickConnection();
    std::wstring lineMeanwhile;
    std::wstring text = AnswerMessage(&lineMeanwhile, L"truth-connect-refused");
    EXPECT_EQ(0u, text.find(L"Can't connect. The network refused the connection...")) << testing::PrintToString(text);
    // The system's own words for the service's answer follow.
    EXPECT_NE(std::wstring::npos, text.find(L"\r\n\r\n")) << testing::PrintToString(text);
    EXPECT_GT(text.size(), std::wstring(L"Can't connect. The network refused the connection...\r\n\r\n").size());
    EXPECT_EQ(L"Disconnected, Home Network", lineMeanwhile);
    // One message only.
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(nullptr, MessageBoxOf(product.Id()));
}

TEST_F(ProductTruth, AConnectThatCannotStartSaysWhy)
{
    struct Case
    {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
        const wchar_t* message;
    };
    // Each on its own run of the program: the scenario as the user's machine has it.
    const Case cases[] = {
        {MODEM, L"ProfileNone", L"1", L"Can't connect. The modem's own profile was not found..."},
        {L"Service", L"Unavailable", L"MbnConnectionProfileManager", L"Can't connect. The connection profiles can't be read..."},
        {MODEM, L"Fail.IMbnConnection.Connect", L"E_ACCESSDENIED", L"Can't connect. The modem did not accept the request..."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
        ScenarioFile own(L"product-truth-start");
        WriteModem(own, 100, L"500", L"500");
        own.Set(c.section, c.key, c.value);
        if (std::wstring(c.key) != L"ProfileNone")
            own.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
        ChildProcess run;
        ASSERT_TRUE(run.StartProduct());
        HWND main = run.WaitForWindow(TITLE);
        ASSERT_NE(nullptr, main);
        HWND line = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (line = StatusLineOf(main)) != nullptr; }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return WindowText(line) == L"Disconnected, Home Network"; }, 5000));
        Click(GetDlgItem(main, CONNECTION_BUTTON));
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (box = MessageBoxOf(run.Id())) != nullptr; }, 8000));
        std::wstring text = testsupport::ControlText(box, MESSAGE_TEXT);
        EXPECT_EQ(0u, text.find(c.message)) << testing::PrintToString(text);
        EXPECT_EQ(L"Disconnected, Home Network", WindowText(line));
        EXPECT_EQ(L"", own.Get(MODEM, L"LastConnectProfile"));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitUntil([&] { return MessageBoxOf(run.Id()) == nullptr; }, 5000));
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, run.WaitForExit(10000));
    }
    SetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", scenario.Path().c_str());
}

}  // namespace
