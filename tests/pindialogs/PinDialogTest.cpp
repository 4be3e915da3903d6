// The PIN prompt in a real window: what its edit holds and when OK can be pressed for text typed,
// set or pasted; the service's length range; the attempts left and the warning at the last one;
// settings that last one prompt; the ways it closes, and the PIN overwritten in its edit.
#include "PromptFixture.h"

#include "app/PinDialog.h"

namespace prompttest {
namespace {

const wchar_t PIN_WARNING[] = L"If this PIN is wrong, the SIM will be blocked and will need its PUK.";

class PinPromptTest : public PromptTest
{
protected:
    INT_PTR Ask(const std::function<void(HWND)>& drive)
    {
        return Run(
            IDC_PIN_EDIT, [&](HWND owner) { return dialog.Ask(ProductImage(), owner); }, drive);
    }

    PinDialog dialog{strings};
};

struct EntryCase
{
    Input input;
    const wchar_t* before;  // set first
    const wchar_t* text;
    const wchar_t* held;  // what the edit holds afterwards
    bool okEnabled;
};

struct EntrySeen
{
    std::wstring held;
    bool okEnabled;
};

// Runs one prompt through every case of the table (each from an empty edit); what was seen.
std::vector<EntrySeen> Drive(HWND prompt, const std::vector<EntryCase>& cases)
{
    std::vector<EntrySeen> seen;
    for (const auto& c : cases) {
        Empty(prompt, IDC_PIN_EDIT);
        if (*c.before)
            Enter(prompt, IDC_PIN_EDIT, Input::SET, c.before);
        Enter(prompt, IDC_PIN_EDIT, c.input, c.text);
        seen.push_back({EditText(prompt, IDC_PIN_EDIT), Enabled(prompt, IDC_PIN_OK)});
    }
    return seen;
}

void ExpectSeen(const std::vector<EntryCase>& cases, const std::vector<EntrySeen>& seen)
{
    ASSERT_EQ(cases.size(), seen.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const EntryCase& c = cases[i];
        SCOPED_TRACE(std::string(InputName(c.input)) + " " + testing::PrintToString(std::wstring(c.text)) + " after " +
                     testing::PrintToString(std::wstring(c.before)));
        EXPECT_EQ(c.held, seen[i].held);
        EXPECT_EQ(c.okEnabled, seen[i].okEnabled);
    }
}

TEST_F(PinPromptTest, TheEditHoldsDigitsOnlyAndOkNeedsFourToEightOfThem)
{
    const std::vector<EntryCase> cases = {
        {Input::TYPED, L"", L"abcd", L"", false},
        {Input::SET, L"", L"abcd", L"", false},
        {Input::SET, L"", L"    ", L"", false},
        {Input::SET, L"", L"12 34", L"", false},
        {Input::PASTED, L"", L"12 34", L"", false},
        // Typed, the space never gets in: what stays are the four digits.
        {Input::TYPED, L"", L"12 34", L"1234", true},
        {Input::TYPED, L"", L"123", L"123", false},
        {Input::SET, L"", L"123", L"123", false},
        {Input::SET, L"", L"123456789", L"", false},
        {Input::PASTED, L"", L"123456789", L"", false},
        // A ninth digit typed is refused; the eight stay.
        {Input::TYPED, L"", L"123456789", L"12345678", true},
        {Input::PASTED, L"", L"12ab34", L"", false},
        {Input::SET, L"", L"12ab34", L"", false},
        // A refused text leaves what was there.
        {Input::SET, L"1234", L"12ab", L"1234", true},
        {Input::PASTED, L"1234", L"x", L"1234", true},
        {Input::SET, L"", L"1234", L"1234", true},
        {Input::TYPED, L"", L"1234", L"1234", true},
        {Input::PASTED, L"", L"1234", L"1234", true},
        {Input::SET, L"", L"12345678", L"12345678", true},
        {Input::PASTED, L"", L"12345678", L"12345678", true},
    };
    std::vector<EntrySeen> seen;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  seen = Drive(prompt, cases);
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
              }));
    ExpectSeen(cases, seen);
}

TEST_F(PinPromptTest, TheServicesLengthRangeDecidesWhenOkCanBePressed)
{
    const std::vector<EntryCase> cases = {
        {Input::SET, L"", L"1234", L"1234", false},       {Input::SET, L"", L"12345", L"12345", false},
        {Input::SET, L"", L"123456", L"123456", true},    {Input::SET, L"", L"1234567", L"", false},
        {Input::TYPED, L"", L"1234567", L"123456", true},
    };
    dialog.SetLengthRange(6, 6);
    std::vector<EntrySeen> seen;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  seen = Drive(prompt, cases);
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
              }));
    ExpectSeen(cases, seen);
}

TEST_F(PinPromptTest, OkThatIsPressedAnywayTakesNoPinOfTheWrongForm)
{
    // Whatever reaches the prompt while OK is disabled (a command sent to it, the OK button's id
    // or the dialog manager's IDOK) leaves it open.
    bool openAfterOk = false, openAfterIdOk = false, openAtZeroAttempts = true;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  Enter(prompt, IDC_PIN_EDIT, Input::SET, L"123");
                  SendMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDC_PIN_OK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDC_PIN_OK)));
                  openAfterOk = IsWindowVisible(prompt) != FALSE;
                  SendMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  openAfterIdOk = IsWindowVisible(prompt) != FALSE;
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
              }));
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(openAfterIdOk);
    EXPECT_TRUE(dialog.Pin().IsEmpty());

    // With no attempt left the SIM takes no PIN at all.
    dialog.SetAttemptsLeft(0);
    bool okEnabled = true;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  Enter(prompt, IDC_PIN_EDIT, Input::SET, L"1234");
                  okEnabled = Enabled(prompt, IDC_PIN_OK);
                  SendMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDC_PIN_OK, BN_CLICKED), 0);
                  openAtZeroAttempts = IsWindowVisible(prompt) != FALSE;
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
              }));
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(openAtZeroAttempts);
    EXPECT_TRUE(dialog.Pin().IsEmpty());
}

TEST_F(PinPromptTest, TheAttemptsLeftAreShownAndTheWarningOnlyAtTheLast)
{
    const struct
    {
        ULONG attempts;
        const wchar_t* line;
        const wchar_t* warning;
    } cases[] = {
        {3, L"3 attempts left", L""},
        {2, L"2 attempts left", L""},
        {1, L"1 attempt left", PIN_WARNING},
        {UNKNOWN_ATTEMPTS, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attempts);
        dialog.SetAttemptsLeft(c.attempts);
        std::wstring line, warning;
        EXPECT_EQ(0, Ask([&](HWND prompt) {
                      line = ShownText(prompt, IDC_PIN_ATTEMPTS);
                      warning = ShownText(prompt, IDC_PIN_WARNING);
                      Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
                  }));
        EXPECT_EQ(c.line, line);
        EXPECT_EQ(c.warning, warning);
    }
}

TEST_F(PinPromptTest, SettingsLastOnePromptOnly)
{
    dialog.SetAttemptsLeft(1);
    dialog.SetLengthRange(6, 8);
    std::wstring line;
    bool fourDigitsTaken = true;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  line = ShownText(prompt, IDC_PIN_ATTEMPTS);
                  Enter(prompt, IDC_PIN_EDIT, Input::SET, L"1234");
                  fourDigitsTaken = Enabled(prompt, IDC_PIN_OK);
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
              }));
    EXPECT_EQ(L"1 attempt left", line);
    EXPECT_FALSE(fourDigitsTaken);

    std::wstring lineAfter = L"?", warningAfter = L"?";
    EXPECT_EQ(1, Ask([&](HWND prompt) {
                  lineAfter = ShownText(prompt, IDC_PIN_ATTEMPTS);
                  warningAfter = ShownText(prompt, IDC_PIN_WARNING);
                  Enter(prompt, IDC_PIN_EDIT, Input::SET, L"1234");
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "ok");
              }));
    EXPECT_EQ(L"", lineAfter);
    EXPECT_EQ(L"", warningAfter);
    EXPECT_STREQ(L"1234", dialog.Pin());
    dialog.WipePin();
}

TEST_F(PinPromptTest, EachWayOfClosingGivesItsResultAndLeavesNoPinInTheEdit)
{
    const struct
    {
        const char* how;
        INT_PTR result;
        const wchar_t* pin;
    } cases[] = {
        {"ok", 1, L"4711"}, {"enter", 1, L"4711"}, {"cancel", 0, L""}, {"escape", 0, L""}, {"close", 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EditTextsSet texts;
        ASSERT_TRUE(texts.Hooked());
        EXPECT_EQ(c.result, Ask([&](HWND prompt) {
                      SetForegroundWindow(prompt);
                      SetFocus(GetDlgItem(prompt, IDC_PIN_EDIT));
                      Enter(prompt, IDC_PIN_EDIT, Input::TYPED, L"4711");
                      Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, c.how);
                  }));
        EXPECT_STREQ(c.pin, dialog.Pin());
        dialog.WipePin();
        EXPECT_TRUE(dialog.Pin().IsEmpty());
        // The last texts the edit was given overwrite the PIN, then empty it.
        std::vector<std::wstring> set = texts.Of(IDC_PIN_EDIT);
        ASSERT_GE(set.size(), 2u);
        EXPECT_EQ(L"0000", set[set.size() - 2]);
        EXPECT_EQ(L"", set.back());
    }
}

TEST_F(PinPromptTest, TheTitleNamesTheProgramTheEditIsNamedByThePromptBeforeItAndTabReachesEveryControl)
{
    std::wstring title, label;
    LONG style = 0;
    std::vector<int> order;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  title = testsupport::WindowText(prompt);
                  label = LabelBefore(prompt, IDC_PIN_EDIT);
                  style = GetWindowLongW(GetDlgItem(prompt, IDC_PIN_EDIT), GWL_STYLE);
                  Enter(prompt, IDC_PIN_EDIT, Input::SET, L"1234");
                  order = TabOrder(prompt);
                  Finish(prompt, IDC_PIN_OK, IDC_PIN_CANCEL, "cancel");
              }));
    EXPECT_EQ(testsupport::ProductWindowTitle(), title);
    EXPECT_EQ(L"Please enter the PIN:", label);
    EXPECT_NE(0, style & ES_PASSWORD);
    EXPECT_NE(0, style & ES_NUMBER);
    EXPECT_EQ((std::vector<int>{IDC_PIN_EDIT, IDC_PIN_OK, IDC_PIN_CANCEL}), order);
}

}  // namespace
}  // namespace prompttest
