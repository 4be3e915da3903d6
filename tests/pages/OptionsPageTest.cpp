// The Options page and the PIN prompt: the PIN texts for each mode, switching protection on and
// off with the PIN typed into the real prompt, a wrong PIN, a modem that never answers, a
// cancelled prompt, Return in the PIN edit, and a refresh that changes the modem meanwhile.
#include "PageFixture.h"

#include "app/OptionsPage.h"
#include "app/PinDialog.h"
#include "mbn/MbnPin.h"
#include "support/DialogAnswerer.h"

#include <string>

using testsupport::AnswerPinPrompt;
using testsupport::DialogAnswerer;
using testsupport::MessageBoxAnswers;

namespace pagetest {
namespace {

const wchar_t REMOVE_TEXT[] = L"Remove your PIN if you don't want to protect your SIM with one";
const wchar_t USE_TEXT[] = L"Use a PIN to help protect your SIM";

// Each test fills the fake modem through scenario, selects it, creates the page and then checks
// two sides: what the page's controls show and what the scenario recorded.
class OptionsPageTest : public PageTest
{
protected:
    // The window check is needed because the last test never creates the page. The page's window
    // is destroyed before the base fixture tears down what the page was built on.
    void TearDown() override
    {
        if (page.Window())
            DestroyWindow(page.Window());
        PageTest::TearDown();
    }
    // ASSERT_NE returns from the enclosing function, so this helper has to be void.
    void Create() { ASSERT_NE(nullptr, page.CreateModeless(ProductModule(), IDD_OPTIONS_PAGE, 0, parent)); }
    std::wstring Text(int id) { return testsupport::ControlText(page.Window(), id); }
    bool ButtonEnabled() { return IsWindowEnabled(GetDlgItem(page.Window(), IDC_OPTIONS_TOGGLE_PIN)) != FALSE; }
    // Clicks the button with the prompt answered as given; the message boxes that followed.
    std::vector<std::wstring> Toggle(const std::wstring& pin, const std::string& how)
    {
        // Both helpers must exist before the click: BM_CLICK through SendMessageW does not return
        // until the prompt has closed, so nothing after it could answer the prompt.
        MessageBoxAnswers boxes;
        DialogAnswerer prompt(GetCurrentProcessId(), [&](HWND window) { return AnswerPinPrompt(window, pin, how); });
        SendMessageW(GetDlgItem(page.Window(), IDC_OPTIONS_TOGGLE_PIN), BM_CLICK, 0, 0);
        EXPECT_TRUE(prompt.WaitForAnswers(1, 5000));
        return boxes.Texts();
    }
    // Read from the modem's side, so a test can tell a changed mode from a changed label.
    std::wstring PinMode() { return scenario.Get(MODEM, L"PinMode"); }

    // Declared before page because members are constructed in this order and page takes pinDialog
    // in its constructor.
    PinDialog pinDialog{context.strings};
    OptionsPage page{context, pinDialog};
};

TEST_F(OptionsPageTest, TheTextsFollowTheModeAndAModeThatCannotBeReadCountsAsOn)
{
    const struct
    {
        const wchar_t* mode;
        const wchar_t* missing;
        const wchar_t* line;
        const wchar_t* button;
    } cases[] = {
        {L"1", L"", REMOVE_TEXT, L"Remove SIM PIN"},
        {L"2", L"", USE_TEXT, L"Use SIM PIN"},
        {L"2", L"IMbnPinManager", REMOVE_TEXT, L"Remove SIM PIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.missing)));
        scenario.Set(MODEM, L"PinMode", c.mode);
        scenario.Set(MODEM, L"Missing", c.missing);
        Select();
        Create();
        EXPECT_EQ(c.line, Text(IDC_OPTIONS_TEXT));
        EXPECT_EQ(c.button, Text(IDC_OPTIONS_TOGGLE_PIN));
        EXPECT_TRUE(ButtonEnabled());
        DestroyWindow(page.Window());
    }
    scenario.Set(MODEM, L"Manufacturer", L"Another Vendor");
    Select(false);
    Create();
    EXPECT_EQ(USE_TEXT, Text(IDC_OPTIONS_TEXT));
    EXPECT_EQ(L"Use SIM PIN", Text(IDC_OPTIONS_TOGGLE_PIN));
    EXPECT_FALSE(ButtonEnabled());
}

TEST_F(OptionsPageTest, ABlockedSimIsOfferedItsUnblockingAndNoPinPrompt)
{
    const struct
    {
        const wchar_t* readyState;
        const wchar_t* pinAttempts;
    } cases[] = {
        {L"7", L"0"},  // blocked after its last wrong PIN
        {L"6", L"0"},  // locked, but no PIN attempt left: a PIN would only be refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.readyState)));
        context.prompt.unblocked.clear();
        scenario.Set(MODEM, L"PinMode", 1);
        scenario.Set(MODEM, L"ReadyState", c.readyState);
        scenario.Set(MODEM, L"PinAttempts", c.pinAttempts);
        Select();
        Create();
        if (std::wstring(c.readyState) == L"7") {
            EXPECT_EQ(L"Your SIM is blocked. Unblock it with the PUK from your SIM's card", Text(IDC_OPTIONS_TEXT));
            EXPECT_EQ(L"Unblock SIM", Text(IDC_OPTIONS_TOGGLE_PIN));
            EXPECT_TRUE(ButtonEnabled());
        }
        // No PIN prompt may come: an answerer that finds one fails the case.
        DialogAnswerer prompt(GetCurrentProcessId(),
                              [&](HWND window) { return AnswerPinPrompt(window, L"1234", "cancel"); });
        SendMessageW(GetDlgItem(page.Window(), IDC_OPTIONS_TOGGLE_PIN), BM_CLICK, 0, 0);
        EXPECT_FALSE(prompt.WaitForAnswers(1, 500));
        EXPECT_EQ(std::vector<std::wstring>{std::wstring(context.controller.SelectedDevice()->interfaceId)},
                  context.prompt.unblocked);
        EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
        DestroyWindow(page.Window());
    }
}

TEST_F(OptionsPageTest, TheRightPinSwitchesProtectionOnAndOffWithoutAMessage)
{
    scenario.Set(MODEM, L"PinMode", 2);
    Select();
    Create();
    EXPECT_TRUE(Toggle(L"1234", "ok").empty());
    // The scenario records operation, PIN and outcome, which proves what was sent as well as the
    // resulting mode.
    EXPECT_EQ(L"Enable 1234 ok", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"1", PinMode());
    EXPECT_EQ(L"Remove SIM PIN", Text(IDC_OPTIONS_TOGGLE_PIN));

    // Return in the PIN edit confirms too.
    EXPECT_TRUE(Toggle(L"1234", "enter").empty());
    // The first toggle left mode 1, so the same button now has to send Disable.
    EXPECT_EQ(L"Disable 1234 ok", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"2", PinMode());
    EXPECT_EQ(L"Use SIM PIN", Text(IDC_OPTIONS_TOGGLE_PIN));
    // Nothing of the PIN stays behind in the shared prompt.
    EXPECT_TRUE(pinDialog.Pin().IsEmpty());
}

TEST_F(OptionsPageTest, AWrongPinSaysSoForTheOperationTried)
{
    scenario.Set(MODEM, L"PinMode", 2);
    Select();
    Create();
    EXPECT_EQ(std::vector<std::wstring>{L"!|Can't enable PIN protection. Please check your PIN..."},
              Toggle(L"9999", "ok"));
    EXPECT_EQ(L"2", PinMode());
    EXPECT_EQ(L"Use SIM PIN", Text(IDC_OPTIONS_TOGGLE_PIN));

    scenario.Set(MODEM, L"PinMode", 1);
    page.Refresh();
    EXPECT_EQ(std::vector<std::wstring>{L"!|Can't remove PIN protection. Please check your PIN..."},
              Toggle(L"9999", "ok"));
    EXPECT_EQ(L"1", PinMode());
    EXPECT_EQ(L"Disable 9999 failed", scenario.Get(MODEM, L"LastPinRequest"));
}

TEST_F(OptionsPageTest, CancelOrCloseChangesNothingAndShowsNothing)
{
    scenario.Set(MODEM, L"PinMode", 2);
    Select();
    Create();
    for (const char* how : {"cancel", "close"}) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(Toggle(L"1234", how).empty());
        EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
        EXPECT_EQ(L"2", PinMode());
        EXPECT_TRUE(pinDialog.Pin().IsEmpty());
    }
}

TEST_F(OptionsPageTest, AModemThatNeverAnswersSaysSoWithinTheBound)
{
    scenario.Set(MODEM, L"PinMode", 2);
    scenario.Set(MODEM, L"PinDelayMs", L"never");
    // The page waits as long as the controller says (10 s in the program).
    const DWORD BOUND_MS = 1000;
    context.controller.SetPinTimeout(BOUND_MS);
    Select();
    Create();
    ULONGLONG start = GetTickCount64();
    // Silence is not a wrong PIN: the message names it.
    EXPECT_EQ(std::vector<std::wstring>{L"!|The SIM did not answer in time. Please try again..."},
              Toggle(L"1234", "ok"));
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, BOUND_MS - 100);
    EXPECT_LT(took, BOUND_MS + 8000);  // the prompt and the message box on top
    EXPECT_EQ(L"Enable 1234 pending", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_GE(context.prompt.busyCalls, 1) << "the window showed it was busy while it waited";
}

// The main window's timer keeps refreshing while a prompt is up; here a timer of the host does
// the refresh on the page's thread once the answerer has changed the modems.
struct RefreshDuringPrompt
{
    // A timer callback gets no user pointer, so the instance is reached through this static.
    static RefreshDuringPrompt*& Current()
    {
        static RefreshDuringPrompt* current = nullptr;
        return current;
    }
    static VOID CALLBACK Tick(HWND window, UINT, UINT_PTR id, DWORD)
    {
        RefreshDuringPrompt* self = Current();
        // Ticks that come before the modems have changed leave the timer running for a later try.
        if (!self || !self->modemsChanged || self->refreshed)
            return;
        KillTimer(window, id);
        self->controller->SelectDevice();
        // Set only after SelectDevice has returned, because the answerer takes this flag as leave
        // to press OK.
        InterlockedExchange(&self->refreshed, 1);
    }
    ModemController* controller = nullptr;
    // Both flags are shared between the answerer and the page's thread, hence the interlocked
    // writes.
    volatile LONG modemsChanged = 0;
    volatile LONG refreshed = 0;
};

TEST_F(OptionsPageTest, APromptThatEndsWithAnotherModemSelectedSendsNothing)
{
    scenario.Set(MODEM, L"PinMode", 2);
    scenario.Set(L"Modem2", L"Manufacturer", L"Other Maker");
    scenario.Set(L"Modem2", L"PinMode", 2);
    Select();
    Create();
    RefreshDuringPrompt refresh;
    refresh.controller = &context.controller;
    RefreshDuringPrompt::Current() = &refresh;
    // The prompt's own message loop dispatches this timer while the click is still blocked.
    SetTimer(parent, 77, 50, &RefreshDuringPrompt::Tick);
    MessageBoxAnswers boxes;
    DialogAnswerer prompt(GetCurrentProcessId(), [&](HWND window) {
        // Windows without the PIN prompt's OK button are left alone.
        if (!GetDlgItem(window, IDC_PIN_OK))
            return false;
        // The first modem goes, the second one takes its place.
        scenario.Set(MODEM, L"Manufacturer", L"Other Maker");
        scenario.Set(L"Modem2", L"Manufacturer", L"QUALCOMM INCORPORATED");
        InterlockedExchange(&refresh.modemsChanged, 1);
        // Bounded, so a refresh that never comes fails the check on refreshed below instead of
        // hanging the test.
        testsupport::WaitUntil([&] { return refresh.refreshed != 0; }, 5000);
        return AnswerPinPrompt(window, L"1234", "ok");
    });
    SendMessageW(GetDlgItem(page.Window(), IDC_OPTIONS_TOGGLE_PIN), BM_CLICK, 0, 0);
    // Stops the timer if no tick did, and clears the pointer before the local refresh goes out of
    // scope.
    KillTimer(parent, 77);
    RefreshDuringPrompt::Current() = nullptr;
    EXPECT_TRUE(prompt.WaitForAnswers(1, 5000));
    EXPECT_EQ(1, refresh.refreshed);
    ASSERT_NE(nullptr, context.controller.SelectedDevice());
    EXPECT_STREQ(L"{Modem2}", context.controller.SelectedDevice()->interfaceId);
    // Neither modem got the PIN meant for the first one.
    EXPECT_EQ(L"", scenario.Get(MODEM, L"LastPinRequest"));
    EXPECT_EQ(L"", scenario.Get(L"Modem2", L"LastPinRequest"));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(pinDialog.Pin().IsEmpty());
}

TEST_F(OptionsPageTest, ThePromptShowsItsTextsAndMasksThePin)
{
    Select();
    std::wstring title, prompt, ok, cancel;
    LONG editStyle = 0;
    DialogAnswerer answerer(GetCurrentProcessId(), [&](HWND window) {
        if (!GetDlgItem(window, IDC_PIN_OK))
            return false;
        title = testsupport::WindowText(window);
        prompt = testsupport::ControlText(window, IDC_PIN_PROMPT);
        ok = testsupport::ControlText(window, IDC_PIN_OK);
        cancel = testsupport::ControlText(window, IDC_PIN_CANCEL);
        editStyle = GetWindowLongW(GetDlgItem(window, IDC_PIN_EDIT), GWL_STYLE);
        return AnswerPinPrompt(window, L"4711", "ok");
    });
    // Ask blocks until the answerer presses OK. The PIN then stays readable in the dialog until
    // WipePin.
    EXPECT_EQ(1, pinDialog.Ask(ProductModule(), parent));
    EXPECT_STREQ(L"4711", pinDialog.Pin());
    pinDialog.WipePin();
    EXPECT_TRUE(pinDialog.Pin().IsEmpty());
    // rfind with position 0 matches only at the start, so the title may carry more text after this
    // prefix.
    EXPECT_EQ(0u, title.rfind(L"Veromark 4G Utility", 0)) << testing::PrintToString(title);
    EXPECT_EQ(L"Please enter the PIN:", prompt);
    EXPECT_EQ(L"OK", ok);
    EXPECT_EQ(L"Cancel", cancel);
    EXPECT_NE(0, editStyle & ES_PASSWORD);
}

}  // namespace
}  // namespace pagetest
