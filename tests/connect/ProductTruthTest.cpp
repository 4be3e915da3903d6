// The running program tells the truth: a connection made or dropped by somebody else shows
// within about a second, a click on a state the window no longer shows only brings it up to date,
// a modem plugged in or pulled out shows within about a second, and a connect that fails says why
// once the window shows the real state again.
#include <gtest/gtest.h>

#include "ConnectModem.h"
#include "ProductWindow.h"
#include "support/Pixels.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>

using testsupport::ChildProcess;
using testsupport::ScenarioFile;
using testsupport::WaitUntil;
using testsupport::WindowText;
using namespace producttest;
using namespace connecttest;

namespace {

void AddModemProfile(const ScenarioFile& scenario)
{
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
}

class ProductTruth : public ::testing::Test
{
protected:
    void SetUp() override { WriteModem(scenario, 100, L"500", L"500"); }

    ScenarioFile scenario{L"product-truth"};
    RunningProgram program;
};

TEST_F(ProductTruth, AConnectionMadeOrDroppedOutsideShowsWithinASecond)
{
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    // Another program connects, and the network later drops the connection.
    scenario.Set(MODEM, L"ActivationState", 1);
    EXPECT_LT(program.TimeUntilShown(L"Connected, Home Network", 1500), 1500u)
        << testing::PrintToString(program.Line());
    scenario.Set(MODEM, L"ActivationState", 3);
    EXPECT_LT(program.TimeUntilShown(L"Disconnected, Home Network", 1500), 1500u)
        << testing::PrintToString(program.Line());
}

TEST_F(ProductTruth, AClickOnAStateNoLongerTrueOnlyShowsTheRealOne)
{
    // Without the service's events the window learns of an outside change only when it reads
    // the state again.
    scenario.Set(L"Fail", L"IMbnConnectionManager.FindConnectionPoint", L"E_FAIL");
    AddModemProfile(scenario);
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    scenario.Set(MODEM, L"ActivationState", 1);
    // Nothing may show the change: events would have shown it within a second (see above), and
    // without them nothing reads the state before the minute's refresh. Nothing to wait for but
    // the time in which it could have shown.
    WaitUntil([] { return false; }, 1500);
    ASSERT_EQ(L"Disconnected, Home Network", program.Line());

    // The user clicks "connect" on what still reads disconnected: the window shows the truth and
    // nothing is disconnected.
    program.ClickConnection();
    EXPECT_TRUE(program.Shows(L"Connected, Home Network", 3000)) << testing::PrintToString(program.Line());
    // The click's handling, which showed the line, has ended once the window's thread answers:
    // any request it made to the service has been made by then.
    EXPECT_TRUE(testsupport::RoundTrip(program.Window()));
    EXPECT_EQ(1, scenario.GetInt(MODEM, L"ActivationState", -1));
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastConnectProfile"));
    EXPECT_EQ(L"Connected, Home Network", program.Line());

    // A second click, on the state now shown, acts on it: past the button's once-a-second guard,
    // time that must pass in the program.
    WaitUntil([] { return false; }, 1100);
    program.ClickConnection();
    EXPECT_TRUE(WaitUntil([&] { return scenario.GetInt(MODEM, L"ActivationState", -1) != 1; }, 3000));
}

TEST_F(ProductTruth, AModemPluggedInOrPulledOutShowsWithinASecond)
{
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    scenario.Remove(MODEM);
    EXPECT_LT(program.TimeUntilShown(L"No device detected...", 1500), 1500u) << testing::PrintToString(program.Line());
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(program.Window(), L"truth-modem-pulled-out").empty());

    WriteModem(scenario, 100, L"500", L"500");
    EXPECT_LT(program.TimeUntilShown(L"Disconnected, Home Network", 2000), 2000u)
        << testing::PrintToString(program.Line());
    EXPECT_EQ(L"Veromark Mobile", testsupport::ControlText(program.StatusPage(), IDC_STATUS_CARRIER));
}

TEST_F(ProductTruth, AConnectTheNetworkRefusesSaysWhyAfterTheWindowShowsTheRealState)
{
    AddModemProfile(scenario);
    scenario.Set(MODEM, L"ConnectOutcome", L"refuse");
    scenario.Set(MODEM, L"ConnectFailStatus", L"0x800704C9");  // the remote computer refused the connection
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    program.ClickConnection();
    std::wstring lineMeanwhile;
    std::wstring text = program.AnswerMessage(lineMeanwhile, L"truth-connect-refused");
    const std::wstring reason = L"Can't connect. The network refused the connection...\r\n\r\n";
    // The reason, then the system's own words for the service's answer.
    EXPECT_EQ(0u, text.find(reason)) << testing::PrintToString(text);
    EXPECT_GT(text.size(), reason.size()) << testing::PrintToString(text);
    EXPECT_EQ(L"Disconnected, Home Network", lineMeanwhile);
    // One message only: nothing may come after it, and nothing marks the end of what could bring
    // another (the service's events reach the window within about a second), so the check is
    // that none shows within a time past that.
    WaitUntil([] { return false; }, 1500);
    EXPECT_EQ(nullptr, program.MessageShown());
}

TEST(ProductTruthAtStart, AConnectThatCannotStartSaysWhy)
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
        {MODEM, L"Provider", L"Veromark Mobile", L"Can't connect. The modem's own profile was not found..."},
        {L"Service", L"Unavailable", L"MbnConnectionProfileManager",
         L"Can't connect. The connection profiles can't be read..."},
        {MODEM, L"Fail.IMbnConnection.Connect", L"E_ACCESSDENIED",
         L"Can't connect. The modem did not accept the request..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
        ScenarioFile scenario(L"product-truth-start");
        WriteModem(scenario, 100, L"500", L"500");
        scenario.Set(c.section, c.key, c.value);
        if (c.section != MODEM || std::wstring(c.key) != L"Provider")
            AddModemProfile(scenario);
        RunningProgram program;
        ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
        program.ClickConnection();
        std::wstring lineMeanwhile;
        std::wstring text = program.AnswerMessage(lineMeanwhile, L"");
        EXPECT_EQ(0u, text.find(c.message)) << testing::PrintToString(text);
        EXPECT_EQ(L"Disconnected, Home Network", lineMeanwhile);
        EXPECT_EQ(L"", scenario.Get(MODEM, L"LastConnectProfile"));
    }
}

}  // namespace
