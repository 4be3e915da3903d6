#include "support/ProductPages.h"

#include "resource.h"
#include "support/WineApp.h"

#include <commctrl.h>

namespace testsupport {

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
    HWND found = nullptr;
    WaitUntil(
        [&] {
            // Pages of other tabs may hold controls of the same number: only the page shown counts.
            for (HWND child : ChildWindowsOf(mainWindow))
                if (GetParent(child) == mainWindow && IsWindowVisible(child) && GetDlgItem(child, id)) {
                    found = child;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

HWND PageControl(HWND mainWindow, int pageControl, int id)
{
    for (HWND child : ChildWindowsOf(mainWindow))
        if (GetDlgCtrlID(child) == id && GetDlgItem(GetParent(child), pageControl))
            return child;
    return nullptr;
}

}  // namespace testsupport
