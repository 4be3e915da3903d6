// The real program under Wine with the keyboard alone, driven from outside: keys through
// SendInput to its foreground window, the focus read with GetGUIThreadInfo. Tab and Shift+Tab go
// round every page, the connection button connects and disconnects with Space and with Return,
// Ctrl+Tab and its companions switch the tabs from anywhere, and the focus is never lost.
#include <gtest/gtest.h>

#include "connect/ConnectModem.h"
#include "connect/ProductWindow.h"
#include "support/Keyboard.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;
using namespace producttest;
using namespace connecttest;

namespace {

const wchar_t DISCONNECTED[] = L"Disconnected, Home Network";
const wchar_t CONNECTED[] = L"Connected, Home Network";

HWND Tabs(HWND main) { return GetDlgItem(main, IDC_PAGE_TABS); }
int TabCount(HWND main) { return static_cast<int>(SendMessageW(Tabs(main), TCM_GETITEMCOUNT, 0, 0)); }
int CurrentTab(HWND main) { return static_cast<int>(SendMessageW(Tabs(main), TCM_GETCURSEL, 0, 0)); }

// The page shown now.
HWND ShownPage(HWND main)
{
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsWindowVisible(child))
            return child;
    return nullptr;
}

// The controls of each known page that Tab must reach (the page's others may come and go with
// its settings).
std::vector<int> RequiredStops(int tab)
{
    switch (tab) {
    case 0:
        return {IDC_STATUS_RESET_COUNTERS};
    case 1:
        return {IDC_LIMIT_TYPE, IDC_LIMIT_SAVE};
    case 2:
        return {IDC_PROFILE_USE, IDC_PROFILE_SAVE};
    case 3:
        return {IDC_OPTIONS_TOGGLE_PIN};
    default:
        return {};
    }
}

// A focus that can be had: a visible, enabled control inside the window.
::testing::AssertionResult FocusUsable(HWND main)
{
    HWND focus = FocusOf(main);
    if (focus && focus != main && IsChild(main, focus) && IsWindowVisible(focus) && IsWindowEnabled(focus))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "focus on " << Describe(focus);
}

class Keyboard : public ::testing::Test
{
protected:
    void StartWith(const wchar_t* line)
    {
        ASSERT_TRUE(program.Start(line));
        // The tab stops are those of a window that has read the counters.
        ASSERT_TRUE(program.ShowsCounts(10000));
        main = program.Window();
        button = GetDlgItem(main, IDC_CONNECTION_BUTTON);
        link = GetDlgItem(main, IDC_VENDOR_LINK);
        ASSERT_TRUE(BringToFront(main));
    }
    // Presses the key and waits for the focus to leave where it was; the new focus.
    HWND Step(WORD key, unsigned modifiers = 0)
    {
        HWND before = FocusOf(main);
        PressKey(key, modifiers);
        return WaitForFocusChange(main, before);
    }
    // Goes round with Tab (or Shift+Tab) from the focus now until it is back; the controls met.
    std::vector<HWND> Round(unsigned modifiers)
    {
        std::vector<HWND> met;
        HWND start = FocusOf(main);
        met.push_back(start);
        for (int i = 0; i < 40; ++i) {
            HWND next = Step(VK_TAB, modifiers);
            if (next == start || next == met.back())
                break;
            met.push_back(next);
        }
        return met;
    }

    ScenarioFile scenario{L"keyboard"};
    RunningProgram program;
    HWND main = nullptr;
    HWND button = nullptr;
    HWND link = nullptr;
};

TEST_F(Keyboard, TabAndShiftTabGoRoundEveryPageInTheWindowsOrder)
{
    WriteModem(scenario, 100, L"300", L"300");
    StartWith(DISCONNECTED);
    // From the start the focus is on the first control, the connection button.
    ASSERT_TRUE(WaitForFocus(main, button)) << Describe(FocusOf(main));

    const int tabs = TabCount(main);
    ASSERT_GE(tabs, 4);
    for (int tab = 0; tab < tabs; ++tab) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        if (tab > 0) {
            PressKey(VK_TAB, KEY_CONTROL);
            ASSERT_TRUE(WaitUntil([&] { return CurrentTab(main) == tab; }, 3000));
        }
        HWND page = ShownPage(main);
        ASSERT_NE(nullptr, page);
        // Round from the connection button.
        SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
        ASSERT_TRUE(WaitForFocus(main, button));

        std::vector<HWND> forward = Round(0);
        // The window's order: the button, the link below it, the tab strip, then the page.
        ASSERT_GE(forward.size(), 4u) << Describe(forward);
        EXPECT_EQ(button, forward[0]);
        EXPECT_EQ(link, forward[1]) << Describe(forward);
        EXPECT_EQ(Tabs(main), forward[2]) << Describe(forward);
        EXPECT_EQ(TabStopsOf(main), forward) << Describe(forward);
        EXPECT_EQ(button, FocusOf(main)) << "Tab from the page's last control does not go round";
        int previousTop = -100000;
        for (size_t i = 3; i < forward.size(); ++i) {
            EXPECT_TRUE(IsChild(page, forward[i])) << Describe(forward[i]);
            RECT area;
            GetWindowRect(forward[i], &area);
            // The page's controls from top to bottom (one row from left to right).
            EXPECT_GE(area.top, previousTop - 4) << Describe(forward[i]);
            previousTop = area.top;
        }
        for (int id : RequiredStops(tab))
            EXPECT_NE(std::find(forward.begin(), forward.end(), GetDlgItem(page, id)), forward.end())
                << "control " << id << " is not reached: " << Describe(forward);

        // Shift+Tab: the same controls the other way.
        std::vector<HWND> backward = Round(KEY_SHIFT);
        std::vector<HWND> expected(forward.rbegin(), forward.rend() - 1);
        expected.insert(expected.begin(), button);
        EXPECT_EQ(expected, backward) << Describe(backward);
    }
}

struct PressCase
{
    const char* name;
    WORD key;
};

// Test names carry the key's name, not the case's bytes.
void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class PressKeys : public Keyboard, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(PressKeys, ConnectAndDisconnectAndTheFocusStaysUsable)
{
    WriteModem(scenario, 100, L"800", L"300");
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    StartWith(DISCONNECTED);
    ASSERT_TRUE(WaitForFocus(main, button));

    PressKey(GetParam().key);
    ASSERT_TRUE(program.Shows(L"Connecting, Home Network", 3000)) << testing::PrintToString(program.Line());
    // While the connection is made the button is not available: the focus went on to the link.
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_TRUE(WaitForFocus(main, link)) << Describe(FocusOf(main));
    EXPECT_TRUE(FocusUsable(main));
    ASSERT_TRUE(program.Shows(CONNECTED, 5000)) << testing::PrintToString(program.Line());
    // Available again, it has the focus back: the same key disconnects.
    EXPECT_TRUE(WaitForFocus(main, button)) << Describe(FocusOf(main));

    Sleep(1100);  // past the button's once-a-second guard
    PressKey(GetParam().key);
    ASSERT_TRUE(program.Shows(DISCONNECTED, 5000)) << testing::PrintToString(program.Line());
    EXPECT_EQ(3, scenario.GetInt(MODEM, L"ActivationState", -1));
    EXPECT_TRUE(WaitForFocus(main, button)) << Describe(FocusOf(main));
    EXPECT_TRUE(FocusUsable(main));
}

INSTANTIATE_TEST_SUITE_P(Keys, PressKeys,
                         ::testing::Values(PressCase{"Space", VK_SPACE}, PressCase{"Return", VK_RETURN}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

struct SwitchCase
{
    const char* name;
    WORD key;
    unsigned forwardModifiers;
    unsigned backwardModifiers;
    WORD backwardKey;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class SwitchKeys : public Keyboard, public ::testing::WithParamInterface<SwitchCase>
{
};

TEST_P(SwitchKeys, SelectEveryTabRoundAndBackWithTheFocusOnTheNewPage)
{
    WriteModem(scenario, 100, L"300", L"300");
    StartWith(DISCONNECTED);
    ASSERT_TRUE(WaitForFocus(main, button));
    const int tabs = TabCount(main);
    ASSERT_GE(tabs, 4);
    const SwitchCase& keys = GetParam();

    // Forward through every tab and round to the first; the focus on each new page's first control.
    int limitType = -2;
    for (int step = 1; step <= tabs; ++step) {
        const int expected = step % tabs;
        SCOPED_TRACE("to tab " + std::to_string(expected));
        PressKey(keys.key, keys.forwardModifiers);
        ASSERT_TRUE(WaitUntil([&] { return CurrentTab(main) == expected; }, 3000)) << CurrentTab(main);
        HWND page = ShownPage(main);
        ASSERT_NE(nullptr, page);
        std::vector<HWND> stops = TabStopsOf(page);
        HWND first = stops.empty() ? Tabs(main) : stops.front();
        EXPECT_TRUE(WaitForFocus(main, first)) << Describe(FocusOf(main));
        if (expected == 1) {
            // On the Data Limit page the focus is in its combo box, which must not take the keys.
            EXPECT_EQ(GetDlgItem(page, IDC_LIMIT_TYPE), first);
            limitType = static_cast<int>(SendMessageW(first, CB_GETCURSEL, 0, 0));
        }
    }
    // Back through every tab from the combo box's page, which keeps its choice.
    PressKey(keys.key, keys.forwardModifiers);
    ASSERT_TRUE(WaitUntil([&] { return CurrentTab(main) == 1; }, 3000));
    for (int step = 1; step <= tabs; ++step) {
        const int expected = ((1 - step) % tabs + tabs) % tabs;
        SCOPED_TRACE("back to tab " + std::to_string(expected));
        PressKey(keys.backwardKey, keys.backwardModifiers);
        ASSERT_TRUE(WaitUntil([&] { return CurrentTab(main) == expected; }, 3000)) << CurrentTab(main);
        EXPECT_TRUE(FocusUsable(main));
        EXPECT_TRUE(IsChild(ShownPage(main), FocusOf(main)) || FocusOf(main) == Tabs(main)) << Describe(FocusOf(main));
    }
    HWND typeCombo = PageControl(main, IDC_LIMIT_AMOUNT, IDC_LIMIT_TYPE);
    ASSERT_NE(nullptr, typeCombo);
    EXPECT_EQ(limitType, static_cast<int>(SendMessageW(typeCombo, CB_GETCURSEL, 0, 0)))
        << "the limit type changed under the tab keys";
}

INSTANTIATE_TEST_SUITE_P(Keys, SwitchKeys,
                         ::testing::Values(SwitchCase{"CtrlTab", VK_TAB, KEY_CONTROL, KEY_CONTROL | KEY_SHIFT, VK_TAB},
                                           SwitchCase{"CtrlPage", VK_NEXT, KEY_CONTROL, KEY_CONTROL, VK_PRIOR}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(Keyboard, AnUnavailableButtonIsPassedOverAndAClickStillSaysWhy)
{
    // A SIM that cannot connect: the button offers nothing.
    WriteModem(scenario, 100, L"300", L"300");
    scenario.Set(MODEM, L"ReadyState", 2);
    scenario.Set(MODEM, L"RegisterState", 0);
    StartWith(L"Disconnected, No SIM");
    EXPECT_FALSE(IsWindowEnabled(button));
    // The first control that takes the focus is the link; Tab never lands on the button.
    ASSERT_TRUE(WaitForFocus(main, link)) << Describe(FocusOf(main));
    std::vector<HWND> forward = Round(0);
    EXPECT_EQ(std::find(forward.begin(), forward.end(), button), forward.end()) << Describe(forward);
    EXPECT_EQ(TabStopsOf(main), forward) << Describe(forward);

    // A click of the mouse on the picture still says why, and the focus comes back to the window.
    RECT area;
    GetWindowRect(button, &area);
    ClickScreenPoint(POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = program.MessageShown()) != nullptr; }, 8000));
    EXPECT_EQ(L"Can't connect. The SIM can't be used (No SIM)...", ControlText(box, MESSAGE_TEXT));
    ASSERT_TRUE(BringToFront(box));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return program.MessageShown() == nullptr; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return FocusUsable(main); }, 3000)) << Describe(FocusOf(main));
}

TEST_F(Keyboard, AfterAMessageTheFocusIsUsableThoughItsButtonWentAwayMeanwhile)
{
    // No profile for the SIM: the connect fails with a message.
    WriteModem(scenario, 100, L"300", L"300");
    StartWith(DISCONNECTED);
    ASSERT_TRUE(WaitForFocus(main, button));
    PressKey(VK_SPACE);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = program.MessageShown()) != nullptr; }, 8000));
    // While the message is up the modem is pulled out: the button the focus goes back to is
    // unavailable by the time the message is answered.
    scenario.Remove(MODEM);
    ASSERT_TRUE(program.Shows(L"No device detected...", 3000)) << testing::PrintToString(program.Line());
    EXPECT_FALSE(IsWindowEnabled(button));
    ASSERT_TRUE(BringToFront(box));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return program.MessageShown() == nullptr; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return FocusUsable(main); }, 3000)) << Describe(FocusOf(main));
    EXPECT_TRUE(WaitForFocus(main, link)) << Describe(FocusOf(main));
}

TEST_F(Keyboard, AClickGivesTheButtonAndTheLinkTheFocus)
{
    WriteModem(scenario, 100, L"300", L"300");
    scenario.AddProfile(L"001.xml", MinimalProfile(L"<Name>" + IccidProfileName() + L"</Name>", IMSI));
    StartWith(DISCONNECTED);
    SendMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Tabs(main)), TRUE);
    ASSERT_TRUE(WaitForFocus(main, Tabs(main)));
    // The button down and up as the pointer gives them (a click the system routes to an enabled
    // control arrives so).
    program.ClickConnection();
    ASSERT_TRUE(program.Shows(CONNECTED, 6000)) << testing::PrintToString(program.Line());
    // As a push button: the click took the focus (which waited on the link while connecting).
    EXPECT_TRUE(WaitForFocus(main, button)) << Describe(FocusOf(main));

    // The link's text takes the focus on a click too (the address goes to the desktop's opener).
    PostMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(WaitForFocus(main, link)) << Describe(FocusOf(main));
}

}  // namespace
