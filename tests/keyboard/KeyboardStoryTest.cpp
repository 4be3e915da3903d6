// The user's story with the keyboard alone, on the real program from outside: keys through
// SendInput to the window in front, the focus read with GetGUIThreadInfo. Tab to the connection
// button and Space connects; Ctrl+Tab to the Profile tab, the profile typed in, Tab to Save and
// Space saves it. Each step's picture: <build>\screenshots\story-keys-*.png. (It runs with the
// keyboard tests, where no other test's window takes the keys.)
#include <gtest/gtest.h>

#include "stories/Story.h"
#include "connect/ConnectModem.h"
#include "support/Keyboard.h"
#include "support/ScenarioFile.h"
#include "resource.h"

#include <commctrl.h>

#include <string>

using namespace storytest;
using producttest::RunningProgram;
using testsupport::BringToFront;
using testsupport::Describe;
using testsupport::FocusOf;
using testsupport::KEY_CONTROL;
using testsupport::PressKey;
using testsupport::ScenarioFile;
using testsupport::TypeText;
using testsupport::WaitForFocus;
using testsupport::WaitForFocusChange;
using testsupport::WaitUntil;

namespace {

TEST(KeyboardStory, ConnectAndSaveAnOwnProfileWithTheKeyboardOnly)
{
    KeptSettings settings;
    ScenarioFile scenario(L"story-keys");
    connecttest::WriteModem(scenario, 100, L"300", L"300");
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(
                                        L"<Name>" + connecttest::IccidProfileName() + L"</Name>", connecttest::IMSI));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    HWND main = program.Window();
    HWND button = GetDlgItem(main, IDC_CONNECTION_BUTTON);
    ASSERT_TRUE(BringToFront(main));

    // Tab round the window to the connection button.
    for (int i = 0; i < 8; ++i) {
        HWND before = FocusOf(main);
        PressKey(VK_TAB);
        if (WaitForFocusChange(main, before) == button)
            break;
    }
    ASSERT_EQ(button, FocusOf(main)) << Describe(FocusOf(main));
    Screenshot(main, L"story-keys-1-tab-to-the-button");

    // Space connects.
    PressKey(VK_SPACE);
    ASSERT_TRUE(program.Shows(L"Connected, Home Network", 6000)) << testing::PrintToString(program.Line());
    EXPECT_TRUE(WaitForFocus(main, button)) << Describe(FocusOf(main));
    Screenshot(main, L"story-keys-2-space-connected");

    // Ctrl+Tab to the Profile tab: the focus on its first control, "Use this profile".
    HWND tabs = GetDlgItem(main, IDC_PAGE_TABS);
    PressKey(VK_TAB, KEY_CONTROL);
    PressKey(VK_TAB, KEY_CONTROL);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == 2; }, 3000));
    HWND page = testsupport::FindPageWith(main, IDC_PROFILE_SAVE);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WaitForFocus(main, GetDlgItem(page, IDC_PROFILE_USE))) << Describe(FocusOf(main));
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitUntil([&] { return Enabled(page, IDC_PROFILE_APN); }, 3000));

    // Each field in turn with Tab; the text a field had is replaced by what is typed.
    const struct
    {
        int id;
        const wchar_t* text;
    } fields[] = {{IDC_PROFILE_NAME, L"Office & Travel"},
                  {IDC_PROFILE_APN, L"office.veromark"},
                  {IDC_PROFILE_USER, L"anna"},
                  {IDC_PROFILE_PASSWORD, L"s3cret-7"}};
    for (const auto& field : fields) {
        PressKey(VK_TAB);
        ASSERT_TRUE(WaitForFocus(main, GetDlgItem(page, field.id))) << field.id << ": " << Describe(FocusOf(main));
        TypeText(field.text);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return SendDlgItemMessageW(page, field.id, WM_GETTEXTLENGTH, 0, 0) ==
                       static_cast<LRESULT>(wcslen(field.text));
            },
            3000))
            << field.id;
    }
    EXPECT_EQ(L"office.veromark", testsupport::ControlText(page, IDC_PROFILE_APN));
    Screenshot(main, L"story-keys-3-profile-typed");

    // Tab on past the type to Save, and Space: saved.
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitForFocus(main, GetDlgItem(page, IDC_PROFILE_TYPE))) << Describe(FocusOf(main));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitForFocus(main, GetDlgItem(page, IDC_PROFILE_SAVE))) << Describe(FocusOf(main));
    Screenshot(main, L"story-keys-4-tab-to-save");
    PressKey(VK_SPACE);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = program.MessageShown()) != nullptr; }, 8000));
    EXPECT_EQ(L"Profile successfully saved.", testsupport::ControlText(box, producttest::MESSAGE_TEXT));
    Screenshot(nullptr, L"story-keys-5-saved");
    EXPECT_EQ(L"office.veromark", KeptSettings::Text(L"APN"));
    EXPECT_EQ(L"anna", KeptSettings::Text(L"User"));
    // Return closes the message; the focus is back on Save.
    ASSERT_TRUE(BringToFront(box));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return program.MessageShown() == nullptr; }, 5000));
    EXPECT_TRUE(WaitForFocus(main, GetDlgItem(page, IDC_PROFILE_SAVE))) << Describe(FocusOf(main));
}

}  // namespace
