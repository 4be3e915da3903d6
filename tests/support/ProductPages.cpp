#include "support/ProductPages.h"

#include "resource.h"
#include "support/WineApp.h"

#include <commctrl.h>

namespace testsupport {

namespace {

struct PageSearch
{
    HWND mainWindow;
    int id;
    HWND found;
};

BOOL CALLBACK FindPage(HWND child, LPARAM data)
{
    PageSearch* search = reinterpret_cast<PageSearch*>(data);
    // Pages of other tabs may hold controls of the same number: only the page shown counts.
    if (GetParent(child) == search->mainWindow && IsWindowVisible(child) && GetDlgItem(child, search->id)) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

} // namespace

bool SelectProductTab(HWND mainWindow, int index)
{
    HWND tabs = GetDlgItem(mainWindow, IDC_PAGE_TABS);
    if (!tabs)
        return false;
    for (int step = 0; step < 8; ++step) {
        LRESULT current = SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
        if (current == index)
            return true;
        WPARAM key = current < index ? VK_RIGHT : VK_LEFT;
        PostMessageW(tabs, WM_KEYDOWN, key, 0);
        PostMessageW(tabs, WM_KEYUP, key, 0xC0000001);
        WaitUntil([&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != current; }, 2000);
    }
    return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index;
}

HWND FindPageWith(HWND mainWindow, int id, DWORD timeoutMs)
{
    PageSearch search = {mainWindow, id, nullptr};
    WaitUntil([&] {
        EnumChildWindows(mainWindow, FindPage, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, timeoutMs);
    return search.found;
}

} // namespace testsupport
