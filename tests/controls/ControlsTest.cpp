// The shared controls on real windows: the list interface over combo and list boxes, the
// separator line, and the system link control that opens addresses or reports to its owner.
#include <gtest/gtest.h>

#include <commctrl.h>

#include "support/Pixels.h"
#include "support/WineApp.h"
#include "ui/ListControl.h"
#include "ui/SysLinkWrapper.h"
#include "ui/ThemedSeparator.h"

#include <string>
#include <vector>

namespace {

const wchar_t HOST_CLASS[] = L"VeromarkControlsTestHost";

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A visible top-level window that hosts the control under test.
class Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_WIN95_CLASSES | ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&classes);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = HostProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = HOST_CLASS;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&windowClass);
        parent = CreateWindowExW(WS_EX_TOPMOST, HOST_CLASS, L"controls", WS_POPUP, 20, 20, 420, 300, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, parent);
        SendMessageW(parent, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        ShowWindow(parent, SW_SHOWNOACTIVATE);
    }
    void TearDown() override { DestroyWindow(parent); }
    HWND Child(const wchar_t* windowClass, DWORD style, int x, int y, int width, int height)
    {
        return CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    // Painted when RedrawWindow returns (the windows are this thread's, read from their own
    // device contexts); whatever the paint posted is handled too.
    void Pump()
    {
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        testsupport::PumpMessages();
    }
    HWND parent = nullptr;
};

// Records WM_SETREDRAW and the data attached to items; can play a list box that is out of room.
struct Recorder
{
    WNDPROC previous = nullptr;
    std::vector<WPARAM> redraws;
    int itemDataSets = 0;
    bool outOfSpace = false;
};
Recorder* recording = nullptr;

LRESULT CALLBACK RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETREDRAW)
        recording->redraws.push_back(wParam);
    if (message == LB_SETITEMDATA || message == CB_SETITEMDATA)
        ++recording->itemDataSets;
    if (message == LB_ADDSTRING && recording->outOfSpace)
        return LB_ERRSPACE;
    return CallWindowProcW(recording->previous, window, message, wParam, lParam);
}

class ListControlTest : public Host
{
protected:
    void Record(HWND control)
    {
        recording = &recorder;
        recorder.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingProcedure)));
    }
    void TearDown() override
    {
        Host::TearDown();
        recording = nullptr;
    }
    Recorder recorder;
};

TEST_F(ListControlTest, ComboBoxItemsTextsDataAndSelection)
{
    HWND combo = Child(L"ComboBox", CBS_DROPDOWNLIST, 10, 10, 150, 120);
    ListControl list;
    list.Attach(combo, LIST_KIND_COMBO_BOX);
    const wchar_t* const types[] = {L"NONE", L"PAP", L"CHAP", L"MsCHAPv2"};
    for (int i = 0; i < 4; ++i) {
        int index = -1;
        ASSERT_EQ(1, list.AddItem(types[i], 100 + i, &index));
        EXPECT_EQ(i, index);
    }
    int index = -1;
    WString text;
    LPARAM data = 0;
    EXPECT_EQ(0, list.GetSelection(&index, &text, &data));  // nothing selected yet

    // Case-insensitive prefix match over the whole list.
    const struct
    {
        const wchar_t* text;
        int result;
        int selected;
    } cases[] = {{L"chap", 1, 2}, {L"ms", 1, 3}, {L"P", 1, 1}, {L"none", 1, 0}, {L"CHAPS", 0, 0}, {L"x", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, list.SelectString(c.text)) << testing::PrintToString(std::wstring(c.text));
        ASSERT_EQ(1, list.GetSelection(&index, &text, &data));
        EXPECT_EQ(c.selected, index) << testing::PrintToString(std::wstring(c.text));
        EXPECT_STREQ(types[c.selected], text);
        EXPECT_EQ(100 + c.selected, data);
    }
    EXPECT_EQ(1, list.Select(3));
    EXPECT_EQ(8, list.GetText(text));
    EXPECT_STREQ(L"MsCHAPv2", text);
    EXPECT_EQ(0, list.Select(9));  // no such item
    EXPECT_EQ(1, list.Select(-1));
    EXPECT_EQ(0, list.GetSelection(&index, &text, &data));
    EXPECT_EQ(0, list.GetText(text));
    EXPECT_STREQ(L"", text);
}

TEST_F(ListControlTest, ListBoxGivesDataButNoTextAndAFullListAttachesNothing)
{
    HWND box = Child(L"ListBox", 0, 10, 10, 150, 120);
    Record(box);
    ListControl list;
    list.Attach(box, LIST_KIND_LIST_BOX);
    ASSERT_EQ(1, list.AddItem(L"first", 7));
    ASSERT_EQ(1, list.AddItem(L"second", 8));
    EXPECT_EQ(2, recorder.itemDataSets);
    EXPECT_EQ(1, list.SelectString(L"SEC"));
    int index = -1;
    WString text;
    text = L"untouched";
    LPARAM data = 0;
    ASSERT_EQ(1, list.GetSelection(&index, &text, &data));
    EXPECT_EQ(1, index);
    EXPECT_EQ(8, data);
    EXPECT_STREQ(L"untouched", text);

    recorder.outOfSpace = true;
    index = -5;
    EXPECT_EQ(0, list.AddItem(L"third", 9, &index));
    EXPECT_EQ(2, recorder.itemDataSets);
    EXPECT_EQ(-5, index);
    EXPECT_EQ(0, list.RedrawDepth());  // the failed add still turned redrawing back on
}

TEST_F(ListControlTest, NestedUpdatesTurnRedrawingOnOnlyAtTheOutermostEnd)
{
    HWND box = Child(L"ListBox", 0, 10, 10, 150, 120);
    Record(box);
    ListControl list;
    list.Attach(box, LIST_KIND_LIST_BOX);
    list.EndUpdate();  // without a BeginUpdate: nothing
    EXPECT_TRUE(recorder.redraws.empty());
    list.BeginUpdate();
    list.BeginUpdate();
    ASSERT_EQ(std::vector<WPARAM>{FALSE}, recorder.redraws);
    list.AddItem(L"inside", 1);  // its own update nests inside
    list.EndUpdate();
    EXPECT_EQ(std::vector<WPARAM>{FALSE}, recorder.redraws);
    Pump();
    list.EndUpdate();
    EXPECT_EQ((std::vector<WPARAM>{FALSE, TRUE}), recorder.redraws);
    // Repainted at once: nothing left to paint.
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(box, &pending, FALSE));
    list.EndUpdate();
    EXPECT_EQ(2u, recorder.redraws.size());
}

class SeparatorTest : public Host
{
protected:
    RECT BoundsInParent(HWND control)
    {
        RECT bounds;
        GetWindowRect(control, &bounds);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&bounds), 2);
        return bounds;
    }
};

TEST_F(SeparatorTest, AStaticBecomesAFivePixelLineAlongItsLongerSide)
{
    const struct
    {
        int width, height;
        int horizontal;
        RECT expected;
    } cases[] = {
        {300, 2, 1, {48, 39, 48 + 303, 39 + 5}},
        {2, 100, 0, {49, 38, 49 + 5, 38 + 103}},
    };
    for (const auto& c : cases) {
        HWND control = Child(L"Static", 0, 50, 40, c.width, c.height);
        SetWindowLongW(control, GWL_EXSTYLE, WS_EX_STATICEDGE);
        ThemedSeparator separator;
        separator.Attach(control);
        EXPECT_EQ(c.horizontal, separator.IsHorizontal());
        RECT bounds = BoundsInParent(control);
        EXPECT_EQ(c.expected.left, bounds.left) << c.width;
        EXPECT_EQ(c.expected.top, bounds.top) << c.width;
        EXPECT_EQ(c.expected.right, bounds.right) << c.width;
        EXPECT_EQ(c.expected.bottom, bounds.bottom) << c.width;
        LONG exStyle = GetWindowLongW(control, GWL_EXSTYLE);
        EXPECT_NE(0, exStyle & WS_EX_TRANSPARENT);
        EXPECT_EQ(0, exStyle & WS_EX_STATICEDGE);
        Pump();  // paints through the theme without trouble
        separator.Release();
        DestroyWindow(control);
    }
}

TEST_F(SeparatorTest, WithoutVisualStylesTheLineIsTheClassicEtchedEdge)
{
    HWND control = Child(L"Static", SS_BLACKRECT, 50, 40, 300, 2);
    Pump();
    COLORREF ownFill = testsupport::ClientPixel(control, 150, 1);
    ASSERT_NE(GetSysColor(COLOR_BTNSHADOW), ownFill);

    ThemedSeparator separator;
    separator.Attach(control, L"no-such-theme-library.dll");
    Pump();
    // The etched edge on the top side of the rectangle moved 2 pixels down: a shadow line over a
    // highlight line, and the static's own fill nowhere.
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), testsupport::ClientPixel(control, 100, 2));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), testsupport::ClientPixel(control, 100, 3));
    for (int y = 0; y < 5; ++y)
        EXPECT_NE(ownFill, testsupport::ClientPixel(control, 150, y)) << y;
    // Released, the static paints itself again.
    separator.Release();
    Pump();
    EXPECT_EQ(ownFill, testsupport::ClientPixel(control, 150, 2));
}

struct Clicks
{
    int count = 0;
    int index = -1;
    std::wstring id;
};

void RecordClick(int linkIndex, const wchar_t* linkId, void* userData)
{
    Clicks* clicks = static_cast<Clicks*>(userData);
    ++clicks->count;
    clicks->index = linkIndex;
    clicks->id = linkId ? linkId : L"";
}

using testsupport::TempFolder;

class SysLinkTest : public Host
{
protected:
    // A click in the middle of the link control's first line.
    void Click(HWND link)
    {
        RECT client;
        GetClientRect(link, &client);
        LPARAM at = MAKELPARAM(8, (client.bottom - client.top) / 2);
        SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(link, WM_LBUTTONUP, 0, at);
    }
};

TEST_F(SysLinkTest, ALinkWithoutAddressCallsTheOwnerOnClickAndReturn)
{
    SysLinkWrapper link;
    Clicks clicks;
    RECT area = {10, 10, 200, 20};
    ASSERT_EQ(1, link.Create(parent, area, L"<a id=\"send\">Send the report</a>", 0, RecordClick, &clicks));
    HWND control = link.Window();
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(L"SysLink", testsupport::ClassName(control));
    EXPECT_NE(0, GetWindowLongW(control, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(SendMessageW(parent, WM_GETFONT, 0, 0), SendMessageW(control, WM_GETFONT, 0, 0));
    RECT bounds;
    GetWindowRect(control, &bounds);
    EXPECT_EQ(200, bounds.right - bounds.left);
    EXPECT_EQ(20, bounds.bottom - bounds.top);

    Click(control);
    EXPECT_EQ(1, clicks.count);
    EXPECT_EQ(0, clicks.index);
    EXPECT_EQ(L"send", clicks.id);

    SetFocus(control);
    SendMessageW(control, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(2, clicks.count);

    // Another control's notification with the same code is not the link's.
    NMLINK foreign = {};
    foreign.hdr.hwndFrom = parent;
    foreign.hdr.code = NM_CLICK;
    SendMessageW(parent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&foreign));
    EXPECT_EQ(2, clicks.count);

    link.Destroy();
    EXPECT_FALSE(IsWindow(control));
}

TEST_F(SysLinkTest, OptionsDialogUnitsNoTabStopAndNoSubclass)
{
    SysLinkWrapper link;
    Clicks clicks;
    RECT area = {4, 8, 100, 14};
    ASSERT_EQ(
        1, link.Create(parent, area, L"<a>here</a>", SYSLINK_NO_TABSTOP | SYSLINK_NO_SUBCLASS, RecordClick, &clicks));
    EXPECT_EQ(0, GetWindowLongW(link.Window(), GWL_STYLE) & WS_TABSTOP);
    // Not subclassed: the parent's own WM_NOTIFY handling must forward, so a click alone does nothing.
    Click(link.Window());
    EXPECT_EQ(0, clicks.count);
    NMLINK notice = {};
    notice.hdr.hwndFrom = link.Window();
    notice.hdr.code = NM_RETURN;
    notice.item.iLink = 3;
    wcscpy(notice.item.szID, L"forwarded");
    link.OnNotify(&notice.hdr);
    EXPECT_EQ(1, clicks.count);
    EXPECT_EQ(3, clicks.index);
    EXPECT_EQ(L"forwarded", clicks.id);
    link.Destroy();

    // Dialog units of a dialog are converted to pixels.
    HWND dialog = CreateWindowExW(0, L"#32770", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, dialog);
    RECT expected = area;
    MapDialogRect(dialog, &expected);
    ASSERT_EQ(1, link.Create(dialog, area, L"<a>here</a>", SYSLINK_DIALOG_UNITS, nullptr, nullptr));
    RECT bounds;
    GetWindowRect(link.Window(), &bounds);
    EXPECT_EQ(expected.right, bounds.right - bounds.left);
    EXPECT_EQ(expected.bottom, bounds.bottom - bounds.top);
    link.Destroy();
    DestroyWindow(dialog);
}

TEST_F(SysLinkTest, ALinkWithAnAddressOpensItAndSkipsTheCallback)
{
    // The address is a command script: opened with its program, it leaves a marker file.
    testsupport::MarkerScript opener(TempFolder() + L"veromark_syslink_" + std::to_wstring(GetCurrentProcessId()) +
                                     L".cmd");
    ASSERT_TRUE(opener.Written());
    const std::wstring& script = opener.Script();

    SysLinkWrapper link;
    Clicks clicks;
    RECT area = {10, 10, 300, 20};
    std::wstring text = L"<a href=\"" + script + L"\">open</a>";
    ASSERT_EQ(1, link.Create(parent, area, text.c_str(), 0, RecordClick, &clicks));
    Click(link.Window());
    EXPECT_TRUE(opener.MarkerAppears());
    EXPECT_EQ(0, clicks.count);
    link.Destroy();
}

}  // namespace
