// The tab strip on a real tab control under Wine: pages made by a factory, kept or closed on a
// switch, placed over the display area; notifications of other windows left alone; tooltips,
// owner drawing and the detach.
#include "core/DialogBase.h"
#include "core/TabStrip.h"
#include "support/Pixels.h"
#include "support/WineApp.h"
#include "tabs/TabFixtures.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace {


class PageDialog : public DialogBase
{
};

struct FactoryCall
{
    int request;
    int index;
    LPARAM data;
};

// A host window whose procedure passes notifications and owner drawing to its strip, as the main
// window does.
class HostDialog : public DialogBase
{
public:
    TabStrip strip;
    std::vector<FactoryCall> calls;
    std::vector<std::unique_ptr<PageDialog>> pages;
    std::map<int, int> createRequests;
    // Texts the factory writes into tooltip buffers.
    const wchar_t* tipText = L"Tip";

    static HWND Factory(int request, int index, HWND tabControl, LPARAM data, void* context)
    {
        HostDialog* host = static_cast<HostDialog*>(context);
        FactoryCall call = {request, index, data};
        host->calls.push_back(call);
        if (request == TAB_REQUEST_TOOLTIP) {
            lstrcpynW(reinterpret_cast<wchar_t*>(data), host->tipText, 80);
            return nullptr;
        }
        if (request != TAB_REQUEST_CREATE)
            return nullptr;
        ++host->createRequests[index];
        if (index == 2)
            return nullptr;  // a tab whose page does not exist
        host->pages.push_back(std::unique_ptr<PageDialog>(new PageDialog));
        return host->pages.back()->CreateModeless(GetModuleHandleW(nullptr), IDD_TAB_PAGE, 0, host->window);
    }

protected:
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY)
            strip.OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        else if (message == WM_DRAWITEM)
            strip.OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return DialogBase::WindowProc(message, wParam, lParam);
    }
};

class TabStripTest : public ::testing::Test
{
protected:
    HostDialog host;
    HWND tabs = nullptr;

    void Open(unsigned flags)
    {
        ASSERT_NE(host.CreateModeless(GetModuleHandleW(nullptr), IDD_TAB_HOST, 0, nullptr), nullptr);
        tabs = host.GetItemWindow(IDC_HOST_TABS);
        ASSERT_NE(tabs, nullptr);
        host.strip.Attach(tabs, flags, &HostDialog::Factory, &host);
        const wchar_t* names[] = {L"First", L"Second", L"Third"};
        for (int i = 0; i < 3; ++i) {
            int inserted = -1;
            ASSERT_EQ(host.strip.InsertTab(i, names[i], -1, 100 + i, &inserted), 1);
            EXPECT_EQ(inserted, i);
        }
        host.strip.ShowCurrentPage();
    }

    void TearDown() override
    {
        host.strip.Detach();
        host.Close(0);
    }

    // A click on tab `index`, as a user makes it: the control itself changes the selection and
    // notifies its parent.
    void ClickTab(int index)
    {
        RECT item;
        ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)));
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(tabs, WM_LBUTTONUP, 0, at);
        ASSERT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), index);
    }

    std::wstring PageEditText(HWND page) { return testsupport::ControlText(page, IDC_PAGE_EDIT); }

    // The display area of the tab control in the host's client coordinates.
    RECT DisplayArea()
    {
        RECT area;
        GetClientRect(tabs, &area);
        SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        MapWindowPoints(tabs, host.Window(), reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

    RECT PageRect(HWND page)
    {
        RECT rect;
        GetWindowRect(page, &rect);
        MapWindowPoints(nullptr, host.Window(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
};

// The page's own visible bit; the host stays hidden, since showing and hiding top-level windows
// costs seconds on a display without a window manager.
bool HasVisibleStyle(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

void ExpectSameRect(const RECT& a, const RECT& b)
{
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
}

TEST_F(TabStripTest, KeptPagesAreMadeOnceAndKeepTheirContents)
{
    Open(TABS_KEEP_PAGES);
    HWND first = host.strip.CurrentPage();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(HasVisibleStyle(first));
    EXPECT_EQ(GetParent(first), host.Window());
    ExpectSameRect(PageRect(first), DisplayArea());
    SetDlgItemTextW(first, IDC_PAGE_EDIT, L"edited on the first page");

    ClickTab(1);
    HWND second = host.strip.CurrentPage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(IsWindow(first));
    EXPECT_FALSE(HasVisibleStyle(first));
    EXPECT_TRUE(HasVisibleStyle(second));
    ExpectSameRect(PageRect(second), DisplayArea());

    ClickTab(0);
    EXPECT_EQ(host.strip.CurrentPage(), first);
    EXPECT_TRUE(HasVisibleStyle(first));
    EXPECT_FALSE(HasVisibleStyle(second));
    EXPECT_EQ(PageEditText(first), L"edited on the first page");

    ClickTab(1);
    EXPECT_EQ(host.strip.CurrentPage(), second);

    std::map<int, int> once = {{0, 1}, {1, 1}};
    EXPECT_EQ(host.createRequests, once);
}

TEST_F(TabStripTest, WithoutKeepingASwitchClosesThePreviousPage)
{
    Open(0);
    HWND first = host.strip.CurrentPage();
    ASSERT_NE(first, nullptr);
    SetDlgItemTextW(first, IDC_PAGE_EDIT, L"edited");

    ClickTab(1);
    HWND second = host.strip.CurrentPage();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(IsWindow(first));

    ClickTab(0);
    HWND again = host.strip.CurrentPage();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(PageEditText(again), L"fresh");

    std::map<int, int> asked = {{0, 2}, {1, 1}};
    EXPECT_EQ(host.createRequests, asked);
}

TEST_F(TabStripTest, ATabWithoutPageLeavesTheAreaEmptyAndIsAskedAgain)
{
    Open(TABS_KEEP_PAGES);
    ClickTab(2);
    EXPECT_EQ(host.strip.CurrentPage(), nullptr);
    ClickTab(0);
    ClickTab(2);
    EXPECT_EQ(host.strip.CurrentPage(), nullptr);
    EXPECT_EQ(host.createRequests[2], 2);
    EXPECT_EQ(host.createRequests[0], 1);
}

TEST_F(TabStripTest, EveryShownTabIsReportedWithItsParameter)
{
    Open(TABS_KEEP_PAGES);
    ClickTab(2);
    ClickTab(1);
    std::vector<std::pair<int, LPARAM>> activated;
    for (const FactoryCall& call : host.calls) {
        if (call.request == TAB_REQUEST_ACTIVATED)
            activated.push_back(std::make_pair(call.index, call.data));
    }
    std::vector<std::pair<int, LPARAM>> expected = {{0, 100}, {2, 102}, {1, 101}};
    EXPECT_EQ(activated, expected);
}

TEST_F(TabStripTest, ASelectionChangeFromAnotherControlIsIgnored)
{
    Open(TABS_KEEP_PAGES);
    HWND first = host.strip.CurrentPage();
    HWND other = host.GetItemWindow(IDC_OTHER_TABS);
    ASSERT_NE(other, nullptr);
    size_t callsBefore = host.calls.size();

    // The strip's control has another tab selected, but the notification names the other control.
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    NMHDR header = {other, static_cast<UINT_PTR>(IDC_OTHER_TABS), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(host.Window(), WM_NOTIFY, IDC_OTHER_TABS, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(host.strip.CurrentPage(), first);
    EXPECT_EQ(host.calls.size(), callsBefore);

    // The same notification from the strip's own control switches.
    NMHDR own = {tabs, static_cast<UINT_PTR>(IDC_HOST_TABS), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(host.Window(), WM_NOTIFY, IDC_HOST_TABS, reinterpret_cast<LPARAM>(&own));
    EXPECT_NE(host.strip.CurrentPage(), first);
    EXPECT_EQ(host.createRequests[1], 1);
}

TEST_F(TabStripTest, TooltipRequestsReachTheFactoryUnlessSwitchedOff)
{
    Open(TABS_KEEP_PAGES);
    HWND tips = reinterpret_cast<HWND>(SendMessageW(tabs, TCM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);

    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = tips;
    info.hdr.idFrom = 1;
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(host.Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back().request, TAB_REQUEST_TOOLTIP);
    EXPECT_EQ(host.calls.back().index, 1);
    EXPECT_STREQ(info.szText, L"Tip");

    // The same request from a window that is not the control's tooltip window.
    size_t callsBefore = host.calls.size();
    info.hdr.hwndFrom = host.GetItemWindow(IDC_OTHER_TABS);
    SendMessageW(host.Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(host.calls.size(), callsBefore);

    // With TABS_NO_TIPS the tooltip window is not answered.
    host.strip.Attach(tabs, TABS_KEEP_PAGES | TABS_NO_TIPS, &HostDialog::Factory, &host);
    info.hdr.hwndFrom = tips;
    SendMessageW(host.Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(host.calls.size(), callsBefore);
}

TEST_F(TabStripTest, DetachClosesEveryKeptPage)
{
    Open(TABS_KEEP_PAGES);
    HWND first = host.strip.CurrentPage();
    ClickTab(1);
    HWND second = host.strip.CurrentPage();
    ASSERT_TRUE(IsWindow(first) && IsWindow(second));
    host.strip.Detach();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(host.strip.CurrentPage(), nullptr);
}

TEST_F(TabStripTest, TabsReadBackWithTextAndParameter)
{
    Open(TABS_KEEP_PAGES);
    // An icon id that names no icon leaves the tab without an image.
    int inserted = -1;
    ASSERT_EQ(host.strip.InsertTab(3, L"Fourth", 4242, 7, &inserted), 1);
    TCITEMW item = {};
    item.mask = TCIF_IMAGE;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, inserted, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, -1);

    LPARAM parameter = 0;
    WString text;
    ASSERT_EQ(host.strip.GetTab(1, &parameter, &text), 1);
    EXPECT_EQ(parameter, 101);
    EXPECT_STREQ(text, L"Second");
    EXPECT_EQ(text.Length(), 6u);
    EXPECT_EQ(host.strip.GetTab(9, &parameter, nullptr), 0);
}

TEST_F(TabStripTest, ATabPictureGoesIntoTheListAndARefusedTabLeavesNone)
{
    Open(TABS_KEEP_PAGES);
    HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessageW(tabs, TCM_GETIMAGELIST, 0, 0));
    ASSERT_NE(list, nullptr);
    const int before = ImageList_GetImageCount(list);

    int inserted = -1;
    ASSERT_EQ(host.strip.InsertTab(3, L"Pictured", IDI_TAB_PICTURE, 8, &inserted), 1);
    EXPECT_EQ(ImageList_GetImageCount(list), before + 1);
    TCITEMW item = {};
    item.mask = TCIF_IMAGE;
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, inserted, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.iImage, before);

    // The control refuses a negative position: neither a tab nor a picture is added.
    const int tabCount = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    inserted = -7;
    EXPECT_EQ(host.strip.InsertTab(-1, L"Refused", IDI_TAB_PICTURE, 9, &inserted), 0);
    EXPECT_EQ(inserted, -7);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), tabCount);
    EXPECT_EQ(ImageList_GetImageCount(list), before + 1);

    // Detach takes every picture out of the control.
    host.strip.Detach();
    EXPECT_EQ(SendMessageW(tabs, TCM_GETIMAGELIST, 0, 0), 0);
}

TEST_F(TabStripTest, OwnerDrawnTabsAreFilledAndOthersLeftAlone)
{
    Open(TABS_KEEP_PAGES);
    testsupport::DibSurface surface(60, 20);
    surface.Fill(RGB(0, 0, 0));
    RECT all = {0, 0, 60, 20};

    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_TAB;
    item.CtlID = IDC_HOST_TABS;
    item.itemID = 0;
    item.hwndItem = tabs;
    item.hDC = surface.Dc();
    item.rcItem = all;
    EXPECT_EQ(host.strip.OnDrawItem(&item), 1);
    EXPECT_EQ(surface.At(1, 1), GetSysColor(COLOR_BTNFACE));

    surface.Fill(RGB(0, 0, 0));
    item.hwndItem = host.GetItemWindow(IDC_OTHER_TABS);
    EXPECT_EQ(host.strip.OnDrawItem(&item), 0);
    item.hwndItem = tabs;
    item.CtlType = ODT_BUTTON;
    EXPECT_EQ(host.strip.OnDrawItem(&item), 0);
    EXPECT_EQ(surface.At(1, 1), RGB(0, 0, 0));
}

}  // namespace

namespace {

TEST_F(TabStripTest, SelectShowsTheTabsPageAsAClickDoesAndCountsTheTabs)
{
    Open(TABS_KEEP_PAGES);
    EXPECT_EQ(3, host.strip.Count());
    HWND first = host.strip.CurrentPage();
    ASSERT_EQ(1, host.strip.Select(1));
    EXPECT_EQ(1, SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    HWND second = host.strip.CurrentPage();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(HasVisibleStyle(second));
    EXPECT_FALSE(HasVisibleStyle(first));
    ExpectSameRect(PageRect(second), DisplayArea());
    // No such tab: nothing changes.
    EXPECT_EQ(0, host.strip.Select(3));
    EXPECT_EQ(0, host.strip.Select(-1));
    EXPECT_EQ(second, host.strip.CurrentPage());
    // The tab shown already: its page stays.
    EXPECT_EQ(1, host.strip.Select(1));
    EXPECT_EQ(second, host.strip.CurrentPage());
    std::map<int, int> once = {{0, 1}, {1, 1}};
    EXPECT_EQ(host.createRequests, once);
}

}  // namespace
