// The user's stories with the access profile and the SIM's PIN, on the real program against the
// Mobile Broadband stand-in: an own profile saved on the Profile tab and connected with (and still
// there at the next start), PIN protection switched on and off on the Options tab, and a locked
// SIM that asks for its PIN at connect. Each step's picture is kept under
// <build>\screenshots\story-profile-*.png and story-pin-*.png.
#include <gtest/gtest.h>

#include "Story.h"
#include "connect/ConnectModem.h"
#include "core/ProtectedText.h"
#include "support/ScenarioFile.h"
#include "resource.h"

#include <string>

using namespace storytest;
using producttest::RunningProgram;
using testsupport::ControlText;
using testsupport::ScenarioFile;
using testsupport::WaitUntil;

namespace {

const wchar_t MODEM[] = L"Modem1";
const wchar_t HOME[] = L"Disconnected, Home Network";
const wchar_t REMOVE_TEXT[] = L"Remove your PIN if you don't want to protect your SIM with one";
const wchar_t USE_TEXT[] = L"Use a PIN to help protect your SIM";

bool Ticked(HWND page) { return SendMessageW(GetDlgItem(page, IDC_PROFILE_USE), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The stand-in's stored profile documents, as text.
std::string StoredProfile(const ScenarioFile& scenario, const wchar_t* file)
{
    return testsupport::ReadWholeFile(scenario.ProfileFolder() + L"\\" + file);
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The PIN prompt as the user sees it: its title, its texts and the masked edit, empty each time
// (the PIN typed the last time is not offered again).
void ExpectPinPrompt(HWND prompt)
{
    EXPECT_EQ(0, SendDlgItemMessageW(prompt, IDC_PIN_EDIT, EM_LINELENGTH, 0, 0));
    EXPECT_EQ(producttest::TITLE, testsupport::WindowText(prompt));
    EXPECT_EQ(L"Please enter the PIN:", ControlText(prompt, IDC_PIN_PROMPT));
    EXPECT_EQ(L"OK", ControlText(prompt, IDC_PIN_OK));
    EXPECT_EQ(L"Cancel", ControlText(prompt, IDC_PIN_CANCEL));
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(prompt, IDC_PIN_EDIT), GWL_STYLE) & ES_PASSWORD);
}

TEST(ProfileStory, AnOwnProfileIsSavedConnectedWithAndStillThereAtTheNextStart)
{
    KeptSettings settings;
    ScenarioFile scenario(L"story-profile");
    scenario.AddHomeNetworkModem();
    {
        RunningProgram program;
        ASSERT_TRUE(program.Start(HOME));
        HWND page = OpenTab(program.Window(), 2, IDC_PROFILE_TYPE);
        ASSERT_NE(nullptr, page);
        // A new user's page: the modem's own profile in use, the fields closed.
        EXPECT_EQ(L"Use this profile", ControlText(page, IDC_PROFILE_USE));
        EXPECT_FALSE(Ticked(page));
        EXPECT_EQ(L"My Profile", ControlText(page, IDC_PROFILE_NAME));
        EXPECT_EQ(L"NONE", ControlText(page, IDC_PROFILE_TYPE));
        EXPECT_FALSE(Enabled(page, IDC_PROFILE_APN));
        EXPECT_TRUE(Enabled(page, IDC_PROFILE_SAVE));
        Screenshot(program.Window(), L"story-profile-1-new-user");

        Press(page, IDC_PROFILE_USE);
        ASSERT_TRUE(WaitUntil([&] { return Ticked(page) && Enabled(page, IDC_PROFILE_APN); }, 3000));
        Type(page, IDC_PROFILE_NAME, L"Office & Travel");
        Type(page, IDC_PROFILE_APN, L"office.veromark");
        Type(page, IDC_PROFILE_USER, L"anna");
        Type(page, IDC_PROFILE_PASSWORD, L"s3cret-7");
        ASSERT_TRUE(Choose(page, IDC_PROFILE_TYPE, 2));
        EXPECT_EQ(L"CHAP", ControlText(page, IDC_PROFILE_TYPE));
        Screenshot(program.Window(), L"story-profile-2-filled-in");

        Press(page, IDC_PROFILE_SAVE);
        std::wstring lineMeanwhile;
        EXPECT_EQ(L"Profile successfully saved.", program.AnswerMessage(lineMeanwhile, L"story-profile-3-saved"));
        // Written to Windows beside the modem's own profile, with what the user typed.
        ASSERT_EQ(2, scenario.ProfileCount());
        std::string document = StoredProfile(scenario, L"002.xml");
        EXPECT_TRUE(Has(document, "<Name>Office &amp; Travel</Name>")) << document;
        EXPECT_TRUE(Has(document, "<AccessString>office.veromark</AccessString>")) << document;
        EXPECT_TRUE(Has(document, "<UserName>anna</UserName>")) << document;
        EXPECT_TRUE(Has(document, "<Password>s3cret-7</Password>")) << document;
        EXPECT_TRUE(Has(document, "<AuthProtocol>CHAP</AuthProtocol>")) << document;
        EXPECT_EQ(1u, KeptSettings::Number(L"UseProfile"));
        EXPECT_EQ(L"office.veromark", KeptSettings::Text(L"APN"));
        // The password only in its protected form.
        std::wstring stored = KeptSettings::Text(L"Password");
        EXPECT_EQ(std::wstring::npos, stored.find(L"s3cret")) << "stored in the clear";
        WString password;
        EXPECT_EQ(1, IsCurrentProtectedForm(stored.c_str()));
        EXPECT_EQ(1, UnprotectText(stored.c_str(), ProgramTextProtection(), password));
        EXPECT_STREQ(L"s3cret-7", password);

        // Connect: the stand-in is asked for the user's profile, not the modem's.
        program.ClickConnection();
        ASSERT_TRUE(program.Shows(L"Connected, Home Network", 8000)) << testing::PrintToString(program.Line());
        EXPECT_EQ(L"Office & Travel", scenario.Get(MODEM, L"ConnectedProfile"));
        ASSERT_TRUE(testsupport::SelectProductTab(program.Window(), 0));
        Screenshot(program.Window(), L"story-profile-4-connected-with-own-profile");
        Pause(1100);  // past the button's once-a-second guard
        program.ClickConnection();
        ASSERT_TRUE(program.Shows(HOME, 8000)) << testing::PrintToString(program.Line());
    }

    // The next start shows the saved profile again, the password masked.
    RunningProgram again;
    ASSERT_TRUE(again.Start(HOME));
    HWND page = OpenTab(again.Window(), 2, IDC_PROFILE_TYPE);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(Ticked(page));
    EXPECT_TRUE(Enabled(page, IDC_PROFILE_APN));
    EXPECT_EQ(L"Office & Travel", ControlText(page, IDC_PROFILE_NAME));
    EXPECT_EQ(L"office.veromark", ControlText(page, IDC_PROFILE_APN));
    EXPECT_EQ(L"anna", ControlText(page, IDC_PROFILE_USER));
    // Masked: the system gives its text to no other program, only the length of its line.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(page, IDC_PROFILE_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(8, SendDlgItemMessageW(page, IDC_PROFILE_PASSWORD, EM_LINELENGTH, 0, 0));
    EXPECT_EQ(L"CHAP", ControlText(page, IDC_PROFILE_TYPE));
    Screenshot(again.Window(), L"story-profile-5-next-start");
}

TEST(PinStory, PinProtectionIsSwitchedOnAndOffOnTheOptionsTab)
{
    KeptSettings settings;
    ScenarioFile scenario(L"story-pin");
    scenario.AddHomeNetworkModem();
    scenario.Set(MODEM, L"Pin", L"2468");
    RunningProgram program;
    ASSERT_TRUE(program.Start(HOME));
    HWND page = OpenTab(program.Window(), 3, IDC_OPTIONS_TOGGLE_PIN);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(USE_TEXT, ControlText(page, IDC_OPTIONS_TEXT));
    EXPECT_EQ(L"Use SIM PIN", ControlText(page, IDC_OPTIONS_TOGGLE_PIN));
    Screenshot(program.Window(), L"story-pin-1-unprotected");

    // On: the PIN, once.
    Press(page, IDC_OPTIONS_TOGGLE_PIN);
    HWND prompt = WaitForPinPrompt(program.Id());
    ASSERT_NE(nullptr, prompt);
    ExpectPinPrompt(prompt);
    // Nothing behind the prompt takes a click meanwhile.
    EXPECT_FALSE(IsWindowEnabled(program.Window()));
    ASSERT_TRUE(AnswerPin(prompt, L"2468", "ok", L"story-pin-2-prompt"));
    EXPECT_TRUE(WaitUntil([&] { return scenario.Get(MODEM, L"PinMode") == L"1"; }, 5000));
    EXPECT_TRUE(Shows(page, IDC_OPTIONS_TEXT, REMOVE_TEXT));
    EXPECT_EQ(L"Remove SIM PIN", ControlText(page, IDC_OPTIONS_TOGGLE_PIN));
    Screenshot(program.Window(), L"story-pin-3-protected");

    // Off with a wrong PIN: said so, and still on.
    Press(page, IDC_OPTIONS_TOGGLE_PIN);
    ASSERT_NE(nullptr, prompt = WaitForPinPrompt(program.Id()));
    ExpectPinPrompt(prompt);
    ASSERT_TRUE(AnswerPin(prompt, L"1111", "enter"));
    std::wstring lineMeanwhile;
    EXPECT_EQ(L"Can't remove PIN protection. Please check your PIN...",
              program.AnswerMessage(lineMeanwhile, L"story-pin-4-wrong-pin"));
    EXPECT_EQ(L"1", scenario.Get(MODEM, L"PinMode"));
    EXPECT_TRUE(Shows(page, IDC_OPTIONS_TEXT, REMOVE_TEXT));
    EXPECT_EQ(L"Remove SIM PIN", ControlText(page, IDC_OPTIONS_TOGGLE_PIN));

    // Off with the right one.
    Press(page, IDC_OPTIONS_TOGGLE_PIN);
    ASSERT_NE(nullptr, prompt = WaitForPinPrompt(program.Id()));
    ExpectPinPrompt(prompt);
    ASSERT_TRUE(AnswerPin(prompt, L"2468", "ok"));
    EXPECT_TRUE(WaitUntil([&] { return scenario.Get(MODEM, L"PinMode") == L"2"; }, 5000));
    EXPECT_TRUE(Shows(page, IDC_OPTIONS_TEXT, USE_TEXT));
    EXPECT_EQ(L"Use SIM PIN", ControlText(page, IDC_OPTIONS_TOGGLE_PIN));
    EXPECT_EQ(nullptr, program.MessageShown());
    Screenshot(program.Window(), L"story-pin-5-unprotected-again");
    EXPECT_EQ(HOME, program.Line());
}

TEST(PinStory, ALockedSimAsksForThePinAtConnectAndAWrongPinSaysSo)
{
    KeptSettings settings;
    ScenarioFile scenario(L"story-locked");
    scenario.AddHomeNetworkModem();
    scenario.Set(MODEM, L"ReadyState", 6);
    scenario.Set(MODEM, L"PinMode", 1);
    scenario.Set(MODEM, L"Pin", L"4711");
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network, Locked"));
    Screenshot(program.Window(), L"story-pin-6-locked");

    program.ClickConnection();
    HWND prompt = WaitForPinPrompt(program.Id());
    ASSERT_NE(nullptr, prompt);
    ExpectPinPrompt(prompt);
    ASSERT_TRUE(AnswerPin(prompt, L"1111", "ok", L"story-pin-7-prompt-at-connect"));
    std::wstring lineMeanwhile;
    EXPECT_EQ(L"The PIN is not correct...", program.AnswerMessage(lineMeanwhile, L"story-pin-8-pin-not-correct"));
    EXPECT_EQ(L"Disconnected, Home Network, Locked", lineMeanwhile);
    EXPECT_EQ(L"Disconnected, Home Network, Locked", program.Line());
    EXPECT_EQ(L"Enter 1111 failed", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastConnectProfile"));

    Pause(1100);  // past the button's once-a-second guard
    program.ClickConnection();
    ASSERT_NE(nullptr, prompt = WaitForPinPrompt(program.Id()));
    ExpectPinPrompt(prompt);
    ASSERT_TRUE(AnswerPin(prompt, L"4711", "enter"));
    ASSERT_TRUE(program.Shows(L"Connected, Home Network", 8000)) << testing::PrintToString(program.Line());
    EXPECT_EQ(L"Enter 4711 ok", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(1, scenario.GetInt(MODEM, L"ReadyState", -1));
    EXPECT_EQ(connecttest::IccidProfileName(), scenario.Get(MODEM, L"ConnectedProfile"));
    EXPECT_EQ(nullptr, program.MessageShown());
    Screenshot(program.Window(), L"story-pin-9-unlocked-and-connected");
}

}  // namespace
