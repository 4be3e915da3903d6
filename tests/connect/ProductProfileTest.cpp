// The running program used as a user uses it: the user's own profile typed on the Profile tab,
// saved and connected with; the provisioned profile again after the box is unticked and saved.
// (A locked SIM that asks for its PIN on connect is a story of tests/stories.)
#include <gtest/gtest.h>

#include "ConnectModem.h"
#include "resource.h"
#include "support/CompiledResources.h"
#include "support/DialogAnswerer.h"
#include "support/ProductPages.h"
#include "support/ScenarioFile.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

#include <memory>
#include <string>
#include <vector>

using testsupport::ChildProcess;
using testsupport::ScenarioFile;

namespace {

const std::wstring TITLE = testsupport::ProductWindowTitle();
using namespace connecttest;

std::wstring ProvisionedName() { return IccidProfileName(); }

void WriteModem(const ScenarioFile& scenario)
{
    connecttest::WriteModem(scenario, 200, L"1500", L"300");
    scenario.Set(MODEM, L"Signal", 22);
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>" + ProvisionedName() + L"</Name>", IMSI));
}

const wchar_t SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";
const wchar_t* const PROFILE_VALUES[] = {L"UseProfile", L"Profile", L"APN", L"User", L"Password", L"Type"};

// The profile values of the program's own key, put back as they were when the test ends; the
// other values of the key belong to other tests.
class SavedSettings
{
public:
    SavedSettings()
    {
        for (const wchar_t* name : PROFILE_VALUES)
            values.emplace_back(new testsupport::ChangedValue(HKEY_CURRENT_USER, SETTINGS_KEY, name));
    }
    static std::wstring Text(const wchar_t* name)
    {
        wchar_t text[512] = {};
        DWORD size = sizeof(text);
        RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, name, RRF_RT_REG_SZ, nullptr, text, &size);
        return text;
    }

private:
    std::vector<std::unique_ptr<testsupport::ChangedValue>> values;
};

class ProductProfile : public ::testing::Test
{
protected:
    void Start(const std::wstring& firstLine = L"Disconnected, Home Network")
    {
        ASSERT_TRUE(product.StartProduct());
        window = product.WaitForWindow(TITLE);
        ASSERT_NE(nullptr, window);
        statusPage = testsupport::FindPageWith(window, IDC_STATUS_GAUGE);
        ASSERT_NE(nullptr, statusPage);
        ASSERT_TRUE(WaitForLine(firstLine));
    }
    void TearDown() override
    {
        if (window)
            PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(0u, product.WaitForExit(10000));
    }
    bool WaitForLine(const std::wstring& line, DWORD timeoutMs = 8000)
    {
        bool seen = testsupport::WaitUntil(
            [&] { return testsupport::ControlText(statusPage, IDC_STATUS_LINE) == line; }, timeoutMs);
        EXPECT_TRUE(seen) << testing::PrintToString(testsupport::ControlText(statusPage, IDC_STATUS_LINE));
        return seen;
    }
    void ClickConnectionButton()
    {
        // Clicks more than a second apart: time that must pass in the program, whose button
        // ignores a second click within one.
        testsupport::WaitUntil([] { return false; }, 1100);
        HWND button = GetDlgItem(window, IDC_CONNECTION_BUTTON);
        PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    void Type(HWND page, int id, const wchar_t* text)
    {
        SendMessageTimeoutW(GetDlgItem(page, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    }
    bool Ticked(HWND page) { return SendMessageW(GetDlgItem(page, IDC_PROFILE_USE), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetTicked(HWND page, bool ticked)
    {
        if (Ticked(page) != ticked)
            PostMessageW(GetDlgItem(page, IDC_PROFILE_USE), BM_CLICK, 0, 0);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Ticked(page) == ticked; }, 3000));
        // The fields follow the box at once.
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return (IsWindowEnabled(GetDlgItem(page, IDC_PROFILE_APN)) != FALSE) == ticked; }, 3000));
    }
    // Presses Save and returns the text of the message box that answered.
    std::wstring Save(HWND page)
    {
        testsupport::MessageBoxAnswers boxes(product.Id());
        PostMessageW(GetDlgItem(page, IDC_PROFILE_SAVE), BM_CLICK, 0, 0);
        EXPECT_TRUE(boxes.WaitForBoxes(1, 10000));
        std::vector<std::wstring> texts = boxes.Texts();
        if (texts.empty())
            return L"<no message>";
        return texts[0].substr(texts[0].find(L'|') + 1);
    }

    SavedSettings savedSettings;
    ScenarioFile scenario{L"product-profile"};
    ChildProcess product;
    HWND window = nullptr;
    HWND statusPage = nullptr;
};

TEST_F(ProductProfile, TheSavedProfileConnectsAndAfterUntickingTheProvisionedOneDoes)
{
    WriteModem(scenario);
    Start();
    ASSERT_TRUE(testsupport::SelectProductTab(window, 2));
    HWND page = testsupport::FindPageWith(window, IDC_PROFILE_TYPE);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(IsWindowVisible(page));

    Type(page, IDC_PROFILE_NAME, L"Veromark Internet");
    Type(page, IDC_PROFILE_APN, L"internet");
    Type(page, IDC_PROFILE_USER, L"web");
    Type(page, IDC_PROFILE_PASSWORD, L"pass word");
    SendMessageW(GetDlgItem(page, IDC_PROFILE_TYPE), CB_SETCURSEL, 1, 0);  // PAP
    SetTicked(page, true);
    EXPECT_EQ(L"Profile successfully saved.", Save(page));
    EXPECT_EQ(2, scenario.ProfileCount());
    EXPECT_EQ(L"PAP", SavedSettings::Text(L"Type"));
    EXPECT_NE(L"pass word", SavedSettings::Text(L"Password"));

    ClickConnectionButton();
    ASSERT_TRUE(WaitForLine(L"Connected, Home Network"));
    EXPECT_EQ(L"Veromark Internet", scenario.Get(MODEM, L"ConnectedProfile"));

    ClickConnectionButton();
    ASSERT_TRUE(WaitForLine(L"Disconnected, Home Network"));

    // Unticked and saved: the next connect uses the modem's own profile again.
    SetTicked(page, false);
    EXPECT_EQ(L"Profile successfully saved.", Save(page));
    ClickConnectionButton();
    ASSERT_TRUE(WaitForLine(L"Connected, Home Network"));
    EXPECT_EQ(ProvisionedName(), scenario.Get(MODEM, L"ConnectedProfile"));
    EXPECT_EQ(2, scenario.ProfileCount());
}

}  // namespace
