// The prompt of a blocked SIM in a real window: its texts, labels and tab order; what its edits
// hold; when OK can be pressed (the PUK of eight digits, the new PIN twice the same within the
// service's range) and the line when the two differ; the PUK's attempts left and the warning at
// the last; settings that last one prompt; the secrets it gives and leaves nowhere else.
#include "PromptFixture.h"

#include "app/UnblockDialog.h"

namespace prompttest {
namespace {

const wchar_t PUK_WARNING[] = L"If this PUK is wrong, the SIM will stop working for good.";
const wchar_t DIFFER[] = L"The new PINs are not the same.";
const int EDITS[] = {IDC_UNBLOCK_PUK, IDC_UNBLOCK_NEW_PIN, IDC_UNBLOCK_CONFIRM};

class UnblockPromptTest : public PromptTest
{
protected:
    INT_PTR Ask(const std::function<void(HWND)>& drive)
    {
        return Run(
            IDC_UNBLOCK_PUK, [&](HWND owner) { return dialog.Ask(ProductImage(), owner); }, drive);
    }
    static void Finish(HWND prompt, const std::string& how)
    {
        prompttest::Finish(prompt, IDC_UNBLOCK_OK, IDC_UNBLOCK_CANCEL, how);
    }
    static void EnterAll(HWND prompt, Input input, const wchar_t* puk, const wchar_t* pin, const wchar_t* confirmation)
    {
        const wchar_t* texts[] = {puk, pin, confirmation};
        for (int i = 0; i < 3; ++i) {
            Empty(prompt, EDITS[i]);
            Enter(prompt, EDITS[i], input, texts[i]);
        }
    }

    UnblockDialog dialog{strings};
};

TEST_F(UnblockPromptTest, ShowsItsTextsAndEachEditIsNamedByItsLabelAndReachedByTab)
{
    std::wstring title, text, ok, cancel;
    std::vector<std::wstring> labels;
    std::vector<LONG> styles;
    std::vector<int> order;
    bool differShown = true;
    std::wstring differ;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  title = testsupport::WindowText(prompt);
                  text = ShownText(prompt, IDC_UNBLOCK_TEXT);
                  ok = EditText(prompt, IDC_UNBLOCK_OK);
                  cancel = EditText(prompt, IDC_UNBLOCK_CANCEL);
                  differShown = Shown(prompt, IDC_UNBLOCK_MISMATCH);
                  for (int id : EDITS) {
                      labels.push_back(LabelBefore(prompt, id));
                      styles.push_back(GetWindowLongW(GetDlgItem(prompt, id), GWL_STYLE));
                  }
                  EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1235");
                  differ = ShownText(prompt, IDC_UNBLOCK_MISMATCH);
                  EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1234");
                  order = TabOrder(prompt);
                  Finish(prompt, "cancel");
              }));
    EXPECT_EQ(testsupport::ProductWindowTitle(), title);
    EXPECT_EQ(L"Your SIM is blocked. Enter the PUK from your SIM's card and choose a new PIN.", text);
    EXPECT_EQ(L"OK", ok);
    EXPECT_EQ(L"Cancel", cancel);
    EXPECT_FALSE(differShown);
    EXPECT_EQ(DIFFER, differ);
    EXPECT_EQ((std::vector<std::wstring>{L"PUK:", L"New PIN:", L"Confirm new PIN:"}), labels);
    for (LONG style : styles) {
        EXPECT_NE(0, style & ES_PASSWORD);
        EXPECT_NE(0, style & ES_NUMBER);
    }
    EXPECT_EQ((std::vector<int>{IDC_UNBLOCK_PUK, IDC_UNBLOCK_NEW_PIN, IDC_UNBLOCK_CONFIRM, IDC_UNBLOCK_OK,
                                IDC_UNBLOCK_CANCEL}),
              order);
}

struct UnblockCase
{
    Input input;
    const wchar_t* puk;
    const wchar_t* pin;
    const wchar_t* confirmation;
    const wchar_t* pukHeld;  // what the PUK edit holds afterwards
    bool okEnabled;
    bool differShown;
};

struct UnblockSeen
{
    std::wstring pukHeld, pinHeld;
    bool okEnabled, differShown;
};


TEST_F(UnblockPromptTest, OkNeedsAnEightDigitPukAndTheSameNewPinTwice)
{
    const std::vector<UnblockCase> cases = {
        {Input::SET, L"1234567", L"1234", L"1234", L"1234567", false, false},
        {Input::SET, L"12345678", L"1234", L"1234", L"12345678", true, false},
        {Input::SET, L"123456789", L"1234", L"1234", L"", false, false},
        {Input::PASTED, L"123456789", L"1234", L"1234", L"", false, false},
        // A ninth digit typed is refused; the eight stay.
        {Input::TYPED, L"123456789", L"1234", L"1234", L"12345678", true, false},
        {Input::PASTED, L"1234abcd", L"1234", L"1234", L"", false, false},
        {Input::SET, L"12345678", L"1234", L"1235", L"12345678", false, true},
        {Input::SET, L"12345678", L"12345678", L"1234567", L"12345678", false, true},
        // While the second is being typed the prompt says nothing yet.
        {Input::SET, L"12345678", L"1234", L"123", L"12345678", false, false},
        {Input::SET, L"12345678", L"123", L"123", L"12345678", false, false},
        {Input::SET, L"12345678", L"12ab", L"12ab", L"12345678", false, false},
        {Input::TYPED, L"87654321", L"13579", L"13579", L"87654321", true, false},
        {Input::PASTED, L"87654321", L"12345678", L"12345678", L"87654321", true, false},
    };
    std::vector<UnblockSeen> seen;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  for (const auto& c : cases) {
                      EnterAll(prompt, c.input, c.puk, c.pin, c.confirmation);
                      seen.push_back({EditText(prompt, IDC_UNBLOCK_PUK), EditText(prompt, IDC_UNBLOCK_NEW_PIN),
                                      Enabled(prompt, IDC_UNBLOCK_OK), Shown(prompt, IDC_UNBLOCK_MISMATCH)});
                  }
                  Finish(prompt, "cancel");
              }));
    ASSERT_EQ(cases.size(), seen.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const UnblockCase& c = cases[i];
        SCOPED_TRACE(std::string(InputName(c.input)) + " " + testing::PrintToString(std::wstring(c.puk)) + " " +
                     testing::PrintToString(std::wstring(c.pin)) + " " +
                     testing::PrintToString(std::wstring(c.confirmation)));
        EXPECT_EQ(c.pukHeld, seen[i].pukHeld);
        EXPECT_EQ(std::wstring::npos, seen[i].pinHeld.find_first_not_of(L"0123456789")) << "only digits";
        EXPECT_EQ(c.okEnabled, seen[i].okEnabled);
        EXPECT_EQ(c.differShown, seen[i].differShown);
    }
}

TEST_F(UnblockPromptTest, TheServicesLengthRangeAppliesToTheNewPin)
{
    dialog.SetLengthRange(6, 6);
    bool fourTaken = true, sixTaken = false;
    std::wstring sevenHeld;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1234");
                  fourTaken = Enabled(prompt, IDC_UNBLOCK_OK);
                  EnterAll(prompt, Input::SET, L"12345678", L"123456", L"123456");
                  sixTaken = Enabled(prompt, IDC_UNBLOCK_OK);
                  EnterAll(prompt, Input::TYPED, L"12345678", L"1234567", L"1234567");
                  sevenHeld = EditText(prompt, IDC_UNBLOCK_NEW_PIN);
                  Finish(prompt, "cancel");
              }));
    EXPECT_FALSE(fourTaken);
    EXPECT_TRUE(sixTaken);
    EXPECT_EQ(L"123456", sevenHeld);
}

TEST_F(UnblockPromptTest, ThePuksAttemptsLeftAreShownAndTheWarningOnlyAtTheLast)
{
    const struct
    {
        ULONG attempts;
        const wchar_t* line;
        const wchar_t* warning;
        bool okEnabled;
    } cases[] = {
        {10, L"10 attempts left", L"", true},      {2, L"2 attempts left", L"", true},
        {1, L"1 attempt left", PUK_WARNING, true}, {0, L"0 attempts left", L"", false},
        {UNKNOWN_ATTEMPTS, L"", L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attempts);
        dialog.SetAttemptsLeft(c.attempts);
        std::wstring line, warning;
        bool okEnabled = !c.okEnabled;
        EXPECT_EQ(0, Ask([&](HWND prompt) {
                      line = ShownText(prompt, IDC_UNBLOCK_ATTEMPTS);
                      warning = ShownText(prompt, IDC_UNBLOCK_WARNING);
                      EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1234");
                      okEnabled = Enabled(prompt, IDC_UNBLOCK_OK);
                      Finish(prompt, "cancel");
                  }));
        EXPECT_EQ(c.line, line);
        EXPECT_EQ(c.warning, warning);
        EXPECT_EQ(c.okEnabled, okEnabled);
    }
}

TEST_F(UnblockPromptTest, OkThatIsPressedAnywayTakesNothingTheSimWouldRefuse)
{
    bool openAfterOk = false, openAfterIdOk = false;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1235");
                  SendMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDC_UNBLOCK_OK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDC_UNBLOCK_OK)));
                  openAfterOk = IsWindowVisible(prompt) != FALSE;
                  EnterAll(prompt, Input::SET, L"1234567", L"1234", L"1234");
                  SendMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                  openAfterIdOk = IsWindowVisible(prompt) != FALSE;
                  Finish(prompt, "cancel");
              }));
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(openAfterIdOk);
    EXPECT_TRUE(dialog.Puk().IsEmpty());
    EXPECT_TRUE(dialog.NewPin().IsEmpty());
}

TEST_F(UnblockPromptTest, EachWayOfClosingGivesItsResultAndTheSecretsStayOnlyUntilWiped)
{
    const struct
    {
        const char* how;
        INT_PTR result;
        const wchar_t* puk;
        const wchar_t* pin;
    } cases[] = {
        {"ok", 1, L"87654321", L"2468"}, {"enter", 1, L"87654321", L"2468"},
        {"cancel", 0, L"", L""},         {"escape", 0, L"", L""},
        {"close", 0, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EditTextsSet texts;
        ASSERT_TRUE(texts.Hooked());
        EXPECT_EQ(c.result, Ask([&](HWND prompt) {
                      SetForegroundWindow(prompt);
                      EnterAll(prompt, Input::TYPED, L"87654321", L"2468", L"2468");
                      SetFocus(GetDlgItem(prompt, IDC_UNBLOCK_CONFIRM));
                      Finish(prompt, c.how);
                  }));
        EXPECT_STREQ(c.puk, dialog.Puk());
        EXPECT_STREQ(c.pin, dialog.NewPin());
        dialog.WipeSecrets();
        EXPECT_TRUE(dialog.Puk().IsEmpty());
        EXPECT_TRUE(dialog.NewPin().IsEmpty());
        // The last texts each edit was given overwrite what it held, then empty it.
        const struct
        {
            int id;
            const wchar_t* filler;
        } edits[] = {{IDC_UNBLOCK_PUK, L"00000000"}, {IDC_UNBLOCK_NEW_PIN, L"0000"}, {IDC_UNBLOCK_CONFIRM, L"0000"}};
        for (const auto& e : edits) {
            SCOPED_TRACE(e.id);
            std::vector<std::wstring> set = texts.Of(e.id);
            ASSERT_GE(set.size(), 2u);
            EXPECT_EQ(e.filler, set[set.size() - 2]);
            EXPECT_EQ(L"", set.back());
        }
    }
}

TEST_F(UnblockPromptTest, SettingsLastOnePromptOnly)
{
    dialog.SetAttemptsLeft(1);
    dialog.SetLengthRange(6, 8);
    std::wstring warning;
    bool fourTaken = true;
    EXPECT_EQ(0, Ask([&](HWND prompt) {
                  warning = ShownText(prompt, IDC_UNBLOCK_WARNING);
                  EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1234");
                  fourTaken = Enabled(prompt, IDC_UNBLOCK_OK);
                  Finish(prompt, "cancel");
              }));
    EXPECT_EQ(PUK_WARNING, warning);
    EXPECT_FALSE(fourTaken);

    std::wstring lineAfter = L"?", warningAfter = L"?";
    EXPECT_EQ(1, Ask([&](HWND prompt) {
                  lineAfter = ShownText(prompt, IDC_UNBLOCK_ATTEMPTS);
                  warningAfter = ShownText(prompt, IDC_UNBLOCK_WARNING);
                  EnterAll(prompt, Input::SET, L"12345678", L"1234", L"1234");
                  Finish(prompt, "ok");
              }));
    EXPECT_EQ(L"", lineAfter);
    EXPECT_EQ(L"", warningAfter);
    EXPECT_STREQ(L"1234", dialog.NewPin());
    dialog.WipeSecrets();
}

}  // namespace
}  // namespace prompttest
