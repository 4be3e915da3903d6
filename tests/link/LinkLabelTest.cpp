// The link label on real static controls of a dialog: the browser's link settings, painting,
// hovering with the real pointer, activation by mouse and keyboard, focus by Tab, and the leave
// notice with and without TrackMouseEvent.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "resource.h"
#include "link/LinkHost.h"
#include "link/OpenedAddresses.h"
#include "support/Pixels.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"
#include "ui/LinkLabel.h"

namespace {

const wchar_t* const TARGET = L"https://www.veromark.example/test-target";

// A key of the test's own that stands where HKEY_CURRENT_USER would be read.
class BrowserSettings : public testsupport::TestUserKey
{
public:
    BrowserSettings() : TestUserKey(L"link") { Root(); }
    void Put(const wchar_t* subkey, const wchar_t* name, const wchar_t* text)
    {
        PutText(name, text, (std::wstring(L"Software\\Microsoft\\Internet Explorer\\") + subkey).c_str());
    }
    void Clear() { RegDeleteTreeW(Root(), L"Software"); }
};

TEST(LinkStyle, DefaultsAndTheBrowserSettings)
{
    BrowserSettings settings;
    const COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
    struct Setting
    {
        const wchar_t* subkey;
        const wchar_t* name;
        const wchar_t* text;
    };
    struct
    {
        std::vector<Setting> put;
        int windows6;
        COLORREF normal, hover;
        int hoverOn, underline;
    } const cases[] = {
        {{}, 1, RGB(0, 102, 204), hot, 1, 2},
        {{{L"Settings", L"Anchor Color", L"255,0,128"}}, 1, RGB(255, 0, 128), hot, 1, 2},
        {{{L"Settings", L"Anchor Color", L"300,0,0"}}, 1, RGB(44, 0, 0), hot, 1, 2},
        {{{L"Settings", L"Anchor Color", L"12,34"}}, 1, RGB(0, 102, 204), hot, 1, 2},
        {{{L"Settings", L"Anchor Color Hover", L"1,2,3"}}, 1, RGB(0, 102, 204), RGB(1, 2, 3), 1, 2},
        {{{L"Settings", L"Use Anchor Hover Color", L"no"}}, 1, RGB(0, 102, 204), hot, 0, 2},
        {{{L"Settings", L"Use Anchor Hover Color", L"YES"}}, 1, RGB(0, 102, 204), hot, 1, 2},
        {{{L"Main", L"Anchor Underline", L"hover"}}, 1, RGB(0, 102, 204), hot, 1, 1},
        {{{L"Main", L"Anchor Underline", L"No"}}, 1, RGB(0, 102, 204), hot, 1, 0},
        {{{L"Main", L"Anchor Underline", L"sometimes"}}, 1, RGB(0, 102, 204), hot, 1, 2},
        // The dialog-box colours win over an anchor colour.
        {{{L"Settings", L"Anchor Color", L"255,0,128"}, {L"Main", L"Use_DlgBox_Colors", L"yes"}},
         1,
         hot,
         GetSysColor(COLOR_HIGHLIGHT),
         1,
         2},
        {{{L"Settings", L"Anchor Color", L"255,0,128"}, {L"Main", L"Use_DlgBox_Colors", L"yes"}},
         0,
         RGB(0, 102, 204),
         GetSysColor(COLOR_HIGHLIGHT),
         1,
         2},
    };
    for (const auto& c : cases) {
        settings.Clear();
        std::wstring label;
        for (const Setting& s : c.put) {
            settings.Put(s.subkey, s.name, s.text);
            label += std::wstring(s.name) + L"=" + s.text + L" ";
        }
        LinkStyle style = ReadLinkStyle(settings.Root(), c.windows6);
        std::string shown(label.begin(), label.end());
        EXPECT_EQ(c.normal, style.normalColor) << shown;
        EXPECT_EQ(c.hover, style.hoverColor) << shown;
        EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), style.disabledColor) << shown;
        EXPECT_EQ(c.hoverOn, style.hoverColorOn) << shown;
        EXPECT_EQ(c.underline, style.underlineMode) << shown;
    }
}

TEST(LinkStyle, AnchorColourTexts)
{
    struct
    {
        const wchar_t* text;
        int parsed;
        COLORREF color;
    } const cases[] = {
        {L"255,0,128", 1, RGB(255, 0, 128)},
        {L"300,0,0", 1, RGB(44, 0, 0)},
        {L" 1, 2, 3", 1, RGB(1, 2, 3)},
        {L"1,2,3,4", 1, RGB(1, 2, 3)},
        {L"-1,0,0", 1, RGB(255, 0, 0)},
        {L"12,34", 0, 0},
        {L"1 ,2,3", 0, 0},
        {L"a,b,c", 0, 0},
        {L"", 0, 0},
    };
    for (const auto& c : cases) {
        COLORREF color = 0;
        EXPECT_EQ(c.parsed, ParseAnchorColor(c.text, &color)) << std::string(c.text, c.text + wcslen(c.text));
        if (c.parsed) {
            EXPECT_EQ(c.color, color);
        }
    }
}

struct Command
{
    int id;
    int code;
    HWND control;
};
std::vector<Command> commands;

INT_PTR CALLBACK HostProcedure(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        commands.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
        return TRUE;
    }
    return FALSE;
}

using testsupport::Picture;

class LinkWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        commands.clear();
        testsupport::ForgetOpenedAddresses();
        dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LINK_HOST), nullptr, HostProcedure,
                                    0);
        ASSERT_NE(nullptr, dialog);
        SetWindowPos(dialog, HWND_TOPMOST, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        Pump();
    }
    void TearDown() override
    {
        link.Detach();
        DestroyWindow(dialog);
    }
    HWND Item(int id) { return GetDlgItem(dialog, id); }
    void Attach(int id, DWORD options, const wchar_t* text = L"link label test", const wchar_t* target = TARGET)
    {
        link.Attach(Item(id), text, target, IDC_HAND_CURSOR, options);
        Pump();
    }
    static void Pump() { testsupport::PumpMessages(); }
    Picture Snapshot() { return Snapshot(link.Window()); }
    Picture Snapshot(HWND control)
    {
        RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
        return testsupport::ClientPicture(control);
    }
    // Puts the real pointer at a point of the link's client area and lets the link see it move.
    void PointAt(int x, int y)
    {
        POINT point = {x, y};
        ClientToScreen(link.Window(), &point);
        SetCursorPos(point.x, point.y);
        SendMessageW(link.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
    void PointAtText() { PointAt(2, link.TextSize().cy > 0 ? ClientHeight() / 2 : 2); }
    void Click()
    {
        SendMessageW(link.Window(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(link.Window(), WM_LBUTTONUP, 0, 0);
    }
    int ClientHeight()
    {
        RECT client;
        GetClientRect(link.Window(), &client);
        return client.bottom;
    }
    bool Hovering() const { return (link.Flags() & LINK_HOVERING) != 0; }

    HWND dialog = nullptr;
    LinkLabel link;
};

TEST_F(LinkWindow, TakesOverTheStaticAndAnswersTextQueriesFromItsOwnText)
{
    SetWindowTextW(Item(IDC_PLAIN_LINK), L"template text");
    Attach(IDC_PLAIN_LINK, LINK_USE_CONTROL_FONT);
    HWND control = link.Window();
    EXPECT_TRUE(link.IsAttached());
    EXPECT_NE(0, GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY);
    wchar_t own[64] = L"x";
    DefWindowProcW(control, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(own));
    EXPECT_STREQ(L"", own) << "the static's own text is empty";
    EXPECT_EQ(L"link label test", testsupport::WindowText(control));
    EXPECT_EQ(15, SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
    wchar_t cut[4] = L"zzz";
    EXPECT_EQ(3, SendMessageW(control, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(cut)));
    EXPECT_STREQ(L"lin", cut);
    EXPECT_EQ(0, SendMessageW(control, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(cut)));
    EXPECT_STREQ(L"lin", cut) << "nothing copied for a size of 0";
    EXPECT_TRUE(SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"other text")));
    EXPECT_EQ(L"other text", testsupport::WindowText(control));

    // The fonts are the control's own, once plain and once underlined.
    LOGFONTW own_font, plain, underlined;
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(own_font), &own_font);
    GetObjectW(link.PlainFont(), sizeof(plain), &plain);
    GetObjectW(link.UnderlineFont(), sizeof(underlined), &underlined);
    EXPECT_STREQ(own_font.lfFaceName, plain.lfFaceName);
    EXPECT_EQ(own_font.lfHeight, plain.lfHeight);
    EXPECT_FALSE(plain.lfUnderline);
    EXPECT_TRUE(underlined.lfUnderline);
    EXPECT_EQ(static_cast<UINT>(DT_SINGLELINE | DT_VCENTER), link.TextFormat());
    EXPECT_NE(0u, link.Flags() & LINK_NO_FOCUS_MARK);

    link.Detach();
    EXPECT_FALSE(link.IsAttached());
    EXPECT_EQ(nullptr, link.PlainFont());
}

TEST_F(LinkWindow, PaintsInTheLinkColoursUnderlinedAndGreyWhenDisabled)
{
    Attach(IDC_TAB_LINK, LINK_USE_CONTROL_FONT);
    const LinkStyle& style = link.Style();
    Picture normal = Snapshot();
    EXPECT_GT(normal.Count(style.normalColor), 10);
    EXPECT_GE(normal.LongestRun(style.normalColor), link.TextSize().cx * 8 / 10) << "underlined";

    PointAtText();
    ASSERT_TRUE(Hovering());
    Picture hovered = Snapshot();
    EXPECT_GT(hovered.Count(style.hoverColor), 10);
    EXPECT_EQ(0, hovered.Count(style.normalColor));

    // Disabled: grey, and the pointer over the text changes nothing until it is enabled again.
    SendMessageW(link.Window(), WM_MOUSELEAVE, 0, 0);
    EnableWindow(link.Window(), FALSE);
    Picture disabled = Snapshot();
    EXPECT_GT(disabled.Count(style.disabledColor), 10);
    EXPECT_EQ(0, disabled.Count(style.normalColor));
    PointAtText();
    EXPECT_FALSE(Hovering());
    Click();
    EXPECT_TRUE(Snapshot() == disabled);
    EnableWindow(link.Window(), TRUE);
    EXPECT_TRUE(Hovering()) << "enabled with the pointer over the text";
    EXPECT_GT(Snapshot().Count(style.hoverColor), 10);
}

TEST_F(LinkWindow, WhatTheBrowserSaysAboutUnderlineAndHoverColour)
{
    BrowserSettings settings;
    settings.Put(L"Main", L"Anchor Underline", L"hover");
    settings.Put(L"Settings", L"Use Anchor Hover Color", L"no");
    settings.Put(L"Settings", L"Anchor Color", L"255,0,128");
    ASSERT_TRUE(settings.StandForTheUser());
    Attach(IDC_TAB_LINK, LINK_USE_CONTROL_FONT);
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ASSERT_EQ(RGB(255, 0, 128), link.Style().normalColor);
    EXPECT_EQ(0u, link.Flags() & LINK_HOVER_COLOR);

    Picture resting = Snapshot();
    EXPECT_GT(resting.Count(RGB(255, 0, 128)), 10);
    EXPECT_LT(resting.LongestRun(RGB(255, 0, 128)), link.TextSize().cx / 2) << "no underline at rest";
    PointAtText();
    Picture hovered = Snapshot();
    EXPECT_GE(hovered.LongestRun(RGB(255, 0, 128)), link.TextSize().cx * 8 / 10) << "underlined while hovered";
    EXPECT_EQ(0, hovered.Count(link.Style().hoverColor)) << "the normal colour stays";
}

TEST_F(LinkWindow, TheHandOnlyOverTheTextAndAClickOnlyThere)
{
    Attach(IDC_PLAIN_LINK, LINK_USE_CONTROL_FONT | LINK_NOTIFY_PARENT);
    ASSERT_GT(link.TextSize().cx, 0);
    RECT client;
    GetClientRect(link.Window(), &client);
    ASSERT_GT(client.right, link.TextSize().cx + 10);
    HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
    ASSERT_NE(nullptr, hand);

    // Right of the text but inside the control: the arrow, and a click does nothing.
    PointAt(link.TextSize().cx + 5, client.bottom / 2);
    EXPECT_FALSE(Hovering());
    SendMessageW(link.Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.Window()), HTCLIENT);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), GetCursor());
    Click();
    EXPECT_TRUE(commands.empty());

    PointAt(link.TextSize().cx - 2, client.bottom / 2);
    EXPECT_TRUE(Hovering());
    EXPECT_EQ(hand, GetCursor());
    SendMessageW(link.Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link.Window()), HTCLIENT);
    EXPECT_EQ(hand, GetCursor());
    SendMessageW(link.Window(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_TRUE(commands.empty()) << "the press alone does nothing";
    SendMessageW(link.Window(), WM_LBUTTONUP, 0, 0);
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(IDC_PLAIN_LINK, commands[0].id);
    EXPECT_EQ(0, commands[0].code);
    EXPECT_EQ(link.Window(), commands[0].control);

    // Moving off the text takes the hover away.
    PointAt(link.TextSize().cx + 5, client.bottom / 2);
    EXPECT_FALSE(Hovering());
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), GetCursor());
    EXPECT_EQ(L"", testsupport::OpenedAddresses(1500)) << "a link that tells its parent opens nothing";
}

TEST_F(LinkWindow, RightAlignedAndCentredTextsAreHitWhereTheyAreDrawn)
{
    for (int id : {IDC_RIGHT_LINK, IDC_CENTRED_LINK}) {
        link.Detach();
        Attach(id, LINK_USE_CONTROL_FONT, L"short");
        RECT client;
        GetClientRect(link.Window(), &client);
        int width = link.TextSize().cx;
        ASSERT_GT(width, 0);
        POINT origin = {0, client.bottom / 2};
        ClientToScreen(link.Window(), &origin);
        auto over = [&](int x) { return link.IsOverText(POINT{origin.x + x, origin.y}); };
        if (id == IDC_RIGHT_LINK) {
            EXPECT_EQ(0, over(client.right - width - 2));
            EXPECT_EQ(1, over(client.right - width + 2));
            EXPECT_EQ(1, over(client.right - 1));
        } else {
            int margin = (client.right - width) / 2;
            EXPECT_EQ(0, over(margin));
            EXPECT_EQ(1, over(margin + 1));
            EXPECT_EQ(1, over(client.right / 2));
            EXPECT_EQ(0, over(client.right - margin));
        }
        EXPECT_EQ(0, link.IsOverText(POINT{origin.x + 2, origin.y - client.bottom})) << "above the control";
    }
}

TEST_F(LinkWindow, ClickReturnAndSpaceOpenTheLinksOwnAddress)
{
    Attach(IDC_TAB_LINK, LINK_USE_CONTROL_FONT);
    // A text given to the window later is only shown, never opened.
    SendMessageW(link.Window(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"cmd.exe /c echo nothing"));
    PointAtText();
    Click();
    EXPECT_EQ(std::wstring(TARGET) + L"\n", testsupport::OpenedAddresses(15000));

    struct
    {
        WPARAM key;
        bool opens;
    } const keys[] = {{VK_RETURN, true}, {VK_SPACE, true}, {'A', false}};
    for (const auto& k : keys) {
        testsupport::ForgetOpenedAddresses();
        SendMessageW(link.Window(), WM_KEYDOWN, k.key, 0);
        EXPECT_EQ(0, SendMessageW(link.Window(), WM_KEYUP, k.key, 0));
        EXPECT_EQ(k.opens ? std::wstring(TARGET) + L"\n" : L"", testsupport::OpenedAddresses(k.opens ? 15000 : 1500))
            << k.key;
    }
}

TEST_F(LinkWindow, TabMovesTheFocusAndItsMarkOnlyToALinkWithATabStop)
{
    LinkLabel plain;
    plain.Attach(Item(IDC_PLAIN_LINK), L"no tab stop", nullptr, IDC_HAND_CURSOR,
                 LINK_USE_CONTROL_FONT | LINK_NOTIFY_PARENT);
    Attach(IDC_TAB_LINK, LINK_USE_CONTROL_FONT | LINK_NOTIFY_PARENT);
    EXPECT_EQ(0u, link.Flags() & LINK_NO_FOCUS_MARK);
    Picture unfocused = Snapshot();
    auto press = [&](WPARAM key) {
        for (UINT message : {UINT(WM_KEYDOWN), UINT(WM_KEYUP)}) {
            MSG msg = {GetFocus(), message, key, 0, GetTickCount(), {0, 0}};
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Pump();
    };

    SetFocus(Item(IDC_OTHER_BUTTON));
    press(VK_TAB);
    ASSERT_EQ(Item(IDC_TAB_LINK), GetFocus());
    EXPECT_NE(0u, link.Flags() & LINK_FOCUSED);
    Picture focused = Snapshot();
    EXPECT_FALSE(focused == unfocused) << "the focus mark is drawn";

    // Return on the focused link is the link's: its command, not the dialog's OK.
    press(VK_RETURN);
    ASSERT_EQ(1u, commands.size());
    EXPECT_EQ(IDC_TAB_LINK, commands[0].id);

    press(VK_TAB);
    EXPECT_EQ(Item(IDC_RIGHT_LINK), GetFocus()) << "the link without a tab stop is passed over";
    EXPECT_EQ(0u, link.Flags() & LINK_FOCUSED);
    EXPECT_TRUE(Snapshot() == unfocused) << "the mark went with the focus";

    // Given the focus all the same, a link without a tab stop draws no mark.
    HWND plainWindow = Item(IDC_PLAIN_LINK);
    Picture plainUnfocused = Snapshot(plainWindow);
    SetFocus(plainWindow);
    Pump();
    EXPECT_NE(0u, plain.Flags() & LINK_FOCUSED);
    EXPECT_NE(0u, plain.Flags() & LINK_NO_FOCUS_MARK);
    EXPECT_TRUE(Snapshot(plainWindow) == plainUnfocused);
}

// Counts the leave notices a control receives.
struct Counter
{
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_MOUSELEAVE)
            ++leaves;
        return CallWindowProcW(previous, window, message, wParam, lParam);
    }
    static WNDPROC previous;
    static int leaves;
};
WNDPROC Counter::previous = nullptr;
int Counter::leaves = 0;

// The ticks of timers of one window as this thread takes them from its queue (a timer with its
// own procedure never reaches the window's), and the last tick's timer.
struct Ticks
{
    static LRESULT CALLBACK Hook(int code, WPARAM removal, LPARAM message)
    {
        const MSG* taken = reinterpret_cast<const MSG*>(message);
        if (code == HC_ACTION && removal == PM_REMOVE && taken->message == WM_TIMER && taken->hwnd == window) {
            ++count;
            timer = taken->wParam;
        }
        return CallNextHookEx(nullptr, code, removal, message);
    }
    static HWND window;
    static int count;
    static UINT_PTR timer;
};
HWND Ticks::window = nullptr;
int Ticks::count = 0;
UINT_PTR Ticks::timer = 0;

// The leave notice, with TrackMouseEvent and with the 100 ms fallback.
TEST_F(LinkWindow, LeavingTheControlEndsTheHover)
{
    Attach(IDC_TAB_LINK, LINK_USE_CONTROL_FONT);
    PointAtText();
    ASSERT_TRUE(Hovering());
    RECT box;
    GetWindowRect(dialog, &box);
    SetCursorPos(box.right + 50, box.bottom + 50);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !Hovering(); }, 3000));

    // Another control, which the system's tracking never watched, notifying as a link's does so
    // that the pointer finds it.
    HWND control = Item(IDC_PLAIN_LINK);
    SetWindowLongW(control, GWL_STYLE, GetWindowLongW(control, GWL_STYLE) | SS_NOTIFY);
    Counter::leaves = 0;
    Counter::previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Counter::Procedure)));
    {
        MouseLeaveTracker fallback(L"veromark_missing_user32.dll");
        ASSERT_FALSE(fallback.HasSystemTracking());
        RECT area;
        GetWindowRect(control, &area);
        SetCursorPos(area.left + 3, (area.top + area.bottom) / 2);
        Ticks::window = control;
        Ticks::count = 0;
        HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, &Ticks::Hook, nullptr, GetCurrentThreadId());
        ASSERT_NE(nullptr, hook);
        ASSERT_EQ(1, fallback.Track(control));
        // Three looks at the pointer, each handled (and what it posted too), while it is inside.
        EXPECT_TRUE(testsupport::WaitUntil([] { return Ticks::count >= 3; }, 3000));
        testsupport::PumpMessages();
        EXPECT_EQ(0, Counter::leaves) << "still inside";
        SetCursorPos(box.right + 50, box.bottom + 50);
        EXPECT_TRUE(testsupport::WaitUntil([] { return Counter::leaves == 1; }, 3000));
        testsupport::PumpMessages();
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(1, Counter::leaves) << "one notice";
        EXPECT_FALSE(KillTimer(control, Ticks::timer)) << "the timer is gone";
    }
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Counter::previous));
}

}  // namespace
