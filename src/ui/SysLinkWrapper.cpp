#include "ui/SysLinkWrapper.h"

#include <commctrl.h>

#include "sysinfo/Shell.h"

int SysLinkWrapper::Create(HWND parent, const RECT& rect, const wchar_t* linkText, DWORD createOptions,
                           SysLinkCallback onClick, void* data)
{
    Destroy();
    options = createOptions;
    callback = onClick;
    userData = data;
    text.Assign(linkText ? linkText : L"");

    RECT area = rect;
    if (options & SYSLINK_DIALOG_UNITS)
        MapDialogRect(parent, &area);
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (!(options & SYSLINK_NO_TABSTOP))
        style |= WS_TABSTOP;
    linkWindow = CreateWindowExW(0, L"SysLink", text, style, area.left, area.top, area.right, area.bottom, parent,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!linkWindow)
        return 0;
    SendMessageW(linkWindow, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), TRUE);
    if (!(options & SYSLINK_NO_SUBCLASS))
        subclass.Install(parent, &SysLinkWrapper::ParentCallback, this);
    keys.Install(linkWindow, &SysLinkWrapper::LinkCallback, this);
    return 1;
}

int SysLinkKeepsTab(int focused, int count, int backward)
{
    if (focused < 0 || focused >= count)
        return 0;
    return backward ? (focused > 0 ? 1 : 0) : (focused < count - 1 ? 1 : 0);
}

int SysLinkWrapper::LinkCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
                                 void* userData)
{
    const MSG* asked = reinterpret_cast<const MSG*>(lParam);
    if (message != WM_GETDLGCODE || !asked || asked->message != WM_KEYDOWN || asked->wParam != VK_TAB)
        return 0;
    SysLinkWrapper* self = static_cast<SysLinkWrapper*>(userData);
    LRESULT code = CallWindowProcW(self->keys.PreviousProcedure(), window, message, wParam, lParam);
    // Some versions of the control keep Tab after their last link and go round inside: the
    // dialog then never gets the focus back.
    int count = 0;
    int focused = -1;
    for (;; ++count) {
        LITEM item = {};
        item.mask = LIF_ITEMINDEX | LIF_STATE;
        item.iLink = count;
        item.stateMask = LIS_FOCUSED;
        if (!SendMessageW(window, LM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
            break;
        if (item.state & LIS_FOCUSED)
            focused = count;
    }
    if (!SysLinkKeepsTab(focused, count, GetKeyState(VK_SHIFT) < 0 ? 1 : 0))
        code &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS);  // DLGC_WANTMESSAGE is the same bit
    *result = code;
    return 1;
}

void SysLinkWrapper::OnNotify(const NMHDR* header)
{
    if (!header || !linkWindow || header->hwndFrom != linkWindow)
        return;
    if (header->code != NM_CLICK && header->code != NM_RETURN)
        return;
    const NMLINK* link = reinterpret_cast<const NMLINK*>(header);
    if (link->item.szUrl[0])
        OpenUrl(link->item.szUrl);
    else if (callback)
        callback(link->item.iLink, link->item.szID, userData);
}

void SysLinkWrapper::Destroy()
{
    subclass.Remove();
    keys.Remove();
    // The parent's destruction may have taken the control with it already.
    if (linkWindow && IsWindow(linkWindow))
        DestroyWindow(linkWindow);
    linkWindow = nullptr;
}

int SysLinkWrapper::ParentCallback(HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*, void* userData)
{
    if (message == WM_NOTIFY)
        static_cast<SysLinkWrapper*>(userData)->OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    // The parent's own procedure sees every message too.
    return 0;
}
