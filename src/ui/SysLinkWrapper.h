// A system link control created over an area of a dialog: a click (or Return) on a link with an
// address opens that address; a link without one is reported to the owner's callback.
#pragma once

#include <windows.h>

#include "text/WString.h"
#include "ui/WindowSubclass.h"

// Options of Create.
const DWORD SYSLINK_DIALOG_UNITS = 0x1;  // the rectangle is in dialog units of the parent
const DWORD SYSLINK_NO_TABSTOP = 0x2;    // created without WS_TABSTOP
const DWORD SYSLINK_NO_SUBCLASS = 0x4;   // the parent forwards WM_NOTIFY to OnNotify itself

// The control's own subclass: Tab leaves it after its last link (Shift+Tab before its first).
const DWORD SUBCLASS_TAG_SYSLINK_KEYS = 0x7379736B;  // "sysk"

// Whether Tab (or Shift+Tab when `backward`) stays in a link control with `count` links whose
// link `focused` has the focus (-1: none): only to reach another of its links.
int SysLinkKeepsTab(int focused, int count, int backward);

// A click on a link without an address: its index, its id text and the owner's datum.
typedef void (*SysLinkCallback)(int linkIndex, const wchar_t* linkId, void* userData);

class SysLinkWrapper
{
public:
    SysLinkWrapper() : options(0), callback(nullptr), userData(nullptr), linkWindow(nullptr) {}
    SysLinkWrapper(const SysLinkWrapper&) = delete;
    SysLinkWrapper& operator=(const SysLinkWrapper&) = delete;
    ~SysLinkWrapper() { Destroy(); }

    // `text` carries the link markup (<a href="...">...</a>). `rect` gives the position in left
    // and top and the size in right and bottom. 0 when the control cannot be made: the caller
    // shows plain text instead.
    int Create(HWND parent, const RECT& rect, const wchar_t* text, DWORD options, SysLinkCallback callback,
               void* userData);
    // The link handling of one WM_NOTIFY; notifications of other controls are left alone.
    void OnNotify(const NMHDR* header);
    void Destroy();
    HWND Window() const { return linkWindow; }

private:
    static int ParentCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* userData);
    static int LinkCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* userData);

    DWORD options;
    SysLinkCallback callback;
    void* userData;
    TaggedSubclass<SUBCLASS_TAG_SYSLINK> subclass;
    TaggedSubclass<SUBCLASS_TAG_SYSLINK_KEYS> keys;
    HWND linkWindow;
    WString text;
};
