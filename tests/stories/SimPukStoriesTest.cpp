// The user's stories with a SIM that runs out of PIN attempts, on the real program against the
// Mobile Broadband stand-in, which counts the SIM's attempts as a SIM does: the attempts left
// shown at each PIN prompt and the warning before the last, three wrong PINs at connect, then
// the PUK and a new PIN in the program's elevated copy, ending connected; and a window that
// repaints and takes no input while the SIM works on a PIN. Pictures under
// <build>\screenshots\story-puk-*.png.
#include <gtest/gtest.h>

#include "Story.h"
#include "connect/ConnectModem.h"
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
const wchar_t LOCKED[] = L"Disconnected, Home Network, Locked";
const wchar_t BLOCKED[] = L"Disconnected, Home Network, SIM blocked (PUK needed)";

// The unblock prompt of the program's elevated copy: another process than the program's.
HWND WaitForUnblockPrompt(DWORD programProcess, DWORD withinMs = 10000)
{
    HWND prompt = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : testsupport::TopLevelWindows()) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                if (owner != programProcess && IsWindowVisible(window) && testsupport::ClassName(window) == L"#32770" &&
                    GetDlgItem(window, IDC_UNBLOCK_PUK) && GetDlgItem(window, IDC_UNBLOCK_OK))
                    prompt = window;
            }
            return prompt != nullptr;
        },
        withinMs);
    return prompt;
}

// The process of the elevated copy, read while its prompt is there (a window gone names none).
DWORD CopyOf(HWND prompt)
{
    DWORD copy = 0;
    GetWindowThreadProcessId(prompt, &copy);
    return copy;
}

// The message box of the elevated copy `copy`; its text, after OK.
std::wstring AnswerCopysMessage(DWORD copy, const wchar_t* screenshot)
{
    HWND box = nullptr;
    if (!WaitUntil([&] { return (box = producttest::MessageBoxOf(copy)) != nullptr; }, 15000))
        return L"(no message)";
    if (screenshot)
        Screenshot(nullptr, screenshot);
    std::wstring text = ControlText(box, producttest::MESSAGE_TEXT);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000));
    return text;
}

void TypeUnblock(HWND prompt, const wchar_t* puk, const wchar_t* pin)
{
    Type(prompt, IDC_UNBLOCK_PUK, puk);
    Type(prompt, IDC_UNBLOCK_NEW_PIN, pin);
    Type(prompt, IDC_UNBLOCK_CONFIRM, pin);
}

// OK of the unblock prompt, pressed once it takes the entries; true once the prompt has gone.
bool ConfirmUnblock(HWND prompt)
{
    if (!WaitUntil([&] { return Enabled(prompt, IDC_UNBLOCK_OK); }, 5000))
        return false;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(GetDlgItem(prompt, IDC_UNBLOCK_OK), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    return WaitUntil([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }, 5000);
}

void LockedSim(ScenarioFile& scenario)
{
    scenario.AddHomeNetworkModem();
    scenario.Set(MODEM, L"ReadyState", 6);
    scenario.Set(MODEM, L"PinMode", 1);
    scenario.Set(MODEM, L"Pin", L"4711");
    scenario.Set(MODEM, L"Puk", L"87654321");
    scenario.Set(MODEM, L"PinAttempts", 3);
}

TEST(PukStory, ThreeWrongPinsAtConnectThenThePukAndANewPinEndConnected)
{
    KeptSettings settings;
    ScenarioFile scenario(L"story-puk");
    LockedSim(scenario);
    RunningProgram program;
    ASSERT_TRUE(program.Start(LOCKED));

    const struct
    {
        const wchar_t* attempts;
        bool warning;
        const wchar_t* screenshot;
    } prompts[] = {
        {L"3 attempts left", false, L"story-puk-1-three-attempts"},
        {L"2 attempts left", false, nullptr},
        {L"1 attempt left", true, L"story-puk-2-last-attempt"},
    };
    for (const auto& expected : prompts) {
        Pause(1100);  // past the button's once-a-second guard
        program.ClickConnection();
        HWND prompt = WaitForPinPrompt(program.Id());
        ASSERT_NE(nullptr, prompt) << testing::PrintToString(expected.attempts);
        EXPECT_EQ(expected.attempts, ControlText(prompt, IDC_PIN_ATTEMPTS));
        EXPECT_EQ(expected.warning, !ControlText(prompt, IDC_PIN_WARNING).empty());
        if (expected.attempts == prompts[0].attempts) {
            // Nothing the SIM would refuse leaves the prompt, confirmed either way: letters,
            // blanks, too short, too long.
            for (const wchar_t* refused : {L"abcd", L"12 34", L"123", L"123456789", L"12ab34"}) {
                ASSERT_TRUE(testsupport::AnswerPinPrompt(prompt, refused, "ok"));
                ASSERT_TRUE(testsupport::AnswerPinPrompt(prompt, refused, "enter"));
                // The prompt's thread takes what was posted to it in order: once the edit's
                // modified mark, cleared now (sent, so at once) and set again by a message posted
                // after the click and the key, is set, both were handled.
                HWND edit = GetDlgItem(prompt, IDC_PIN_EDIT);
                SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
                PostMessageW(edit, EM_SETMODIFY, TRUE, 0);
                EXPECT_TRUE(WaitUntil([&] { return SendMessageW(edit, EM_GETMODIFY, 0, 0) != 0; }, 5000));
                EXPECT_TRUE(IsWindowVisible(prompt)) << testing::PrintToString(std::wstring(refused));
                EXPECT_FALSE(Enabled(prompt, IDC_PIN_OK)) << testing::PrintToString(std::wstring(refused));
            }
            EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
            EXPECT_EQ(3, scenario.GetInt(MODEM, L"PinAttempts", -1));
        }
        ASSERT_TRUE(AnswerPin(prompt, L"1111", "ok", expected.screenshot));
        std::wstring lineMeanwhile;
        EXPECT_EQ(L"The PIN is not correct...", program.AnswerMessage(lineMeanwhile, L""));
    }
    EXPECT_EQ(0, scenario.GetInt(MODEM, L"PinAttempts", -1));
    EXPECT_EQ(7, scenario.GetInt(MODEM, L"ReadyState", -1));
    ASSERT_TRUE(program.Shows(BLOCKED, 8000)) << testing::PrintToString(program.Line());
    Screenshot(program.Window(), L"story-puk-3-blocked");

    // The next connect offers no PIN prompt but the unblocking, in the elevated copy.
    Pause(1100);  // past the button's once-a-second guard
    program.ClickConnection();
    HWND unblock = WaitForUnblockPrompt(program.Id());
    ASSERT_NE(nullptr, unblock);
    EXPECT_EQ(nullptr, WaitForPinPrompt(program.Id(), 500));
    EXPECT_EQ(L"10 attempts left", ControlText(unblock, IDC_UNBLOCK_ATTEMPTS));
    EXPECT_FALSE(IsWindowEnabled(program.Window())) << "the window waits for the copy";
    // A wrong PUK: the copy says so and asks again, with one attempt less.
    DWORD copy = CopyOf(unblock);
    ASSERT_NE(0u, copy);
    TypeUnblock(unblock, L"11112222", L"2468");
    Screenshot(nullptr, L"story-puk-4-unblock-prompt");
    ASSERT_TRUE(ConfirmUnblock(unblock));
    EXPECT_EQ(L"The PUK is not correct...", AnswerCopysMessage(copy, nullptr));
    ASSERT_NE(nullptr, unblock = WaitForUnblockPrompt(program.Id()));
    EXPECT_EQ(L"9 attempts left", ControlText(unblock, IDC_UNBLOCK_ATTEMPTS));
    EXPECT_EQ(9, scenario.GetInt(MODEM, L"PukAttempts", -1));
    // The right one, with the new PIN.
    EXPECT_EQ(copy, CopyOf(unblock)) << "the same copy asks again";
    TypeUnblock(unblock, L"87654321", L"2468");
    ASSERT_TRUE(ConfirmUnblock(unblock));
    EXPECT_EQ(L"Your SIM is unblocked and has its new PIN.", AnswerCopysMessage(copy, L"story-puk-5-unblocked"));
    ASSERT_TRUE(program.Shows(L"Connected, Home Network", 15000)) << testing::PrintToString(program.Line());
    EXPECT_EQ(L"2468", scenario.Get(MODEM, L"Pin"));
    EXPECT_EQ(1, scenario.GetInt(MODEM, L"ReadyState", -1));
    EXPECT_EQ(connecttest::IccidProfileName(), scenario.Get(MODEM, L"ConnectedProfile"));
    EXPECT_EQ(nullptr, program.MessageShown());
    EXPECT_TRUE(IsWindowEnabled(program.Window()));
    Screenshot(program.Window(), L"story-puk-6-connected");
}

TEST(PukStory, WhileTheSimWorksOnThePinTheWindowRepaintsAndTakesNoInputAndSilenceIsNamed)
{
    KeptSettings settings;
    ScenarioFile scenario(L"story-busy");
    LockedSim(scenario);
    scenario.Set(MODEM, L"PinDelayMs", 2500);
    RunningProgram program;
    ASSERT_TRUE(program.Start(LOCKED));
    program.ClickConnection();
    HWND prompt = WaitForPinPrompt(program.Id());
    ASSERT_NE(nullptr, prompt);
    ASSERT_TRUE(AnswerPin(prompt, L"4711", "ok"));
    ASSERT_TRUE(WaitUntil([&] { return scenario.Get(MODEM, L"LastPinRequest") == L"Enter 4711 pending"; }, 5000));
    // The request waits: the window answers at once, takes no input, and shows the busy pointer.
    HWND window = program.Window();
    wchar_t title[128];
    DWORD_PTR copied = 0;
    EXPECT_NE(0, SendMessageTimeoutW(window, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(title), SMTO_ABORTIFHUNG, 200,
                                     &copied));
    EXPECT_NE(0, SendMessageTimeoutW(window, WM_PAINT, 0, 0, SMTO_ABORTIFHUNG, 200, &copied));
    EXPECT_FALSE(IsWindowEnabled(window));
    Screenshot(window, L"story-puk-7-busy");
    ASSERT_TRUE(program.Shows(L"Connected, Home Network", 15000)) << testing::PrintToString(program.Line());
    EXPECT_TRUE(IsWindowEnabled(window));

    // Disconnected and locked again, with a SIM that never answers: after the program's bound,
    // the message says so, not "check your PIN".
    Pause(1100);  // past the button's once-a-second guard
    program.ClickConnection();
    ASSERT_TRUE(program.Shows(L"Disconnected, Home Network", 8000));
    scenario.Set(MODEM, L"ReadyState", 6);
    scenario.Set(MODEM, L"PinDelayMs", L"never");
    ASSERT_TRUE(program.Shows(LOCKED, 8000));
    Pause(1100);  // past the button's once-a-second guard
    program.ClickConnection();
    ASSERT_NE(nullptr, prompt = WaitForPinPrompt(program.Id()));
    ASSERT_TRUE(AnswerPin(prompt, L"4711", "ok"));
    // The program's own bound of 10 s.
    EXPECT_TRUE(WaitUntil([&] { return program.MessageShown() != nullptr; }, 15000));
    std::wstring lineMeanwhile;
    EXPECT_EQ(L"The SIM did not answer in time. Please try again...", program.AnswerMessage(lineMeanwhile, L""));
    EXPECT_TRUE(IsWindowEnabled(window));
}

}  // namespace
