// What tests see of the running program's window from outside: the Status page's state line,
// a click on the connection picture, and the program's message boxes.
#pragma once

#include "support/WineApp.h"

#include <windows.h>
#include <string>

namespace producttest {

const wchar_t TITLE[] = L"Veromark 4G Utility [1.04]";
const wchar_t MESSAGE_CAPTION[] = L"Veromark 4G Utility";
const int CONNECTION_BUTTON = 1022;
const int MESSAGE_TEXT = 0xFFFF;  // the text of a message box

struct Search
{
    int id;
    HWND found;
};

inline BOOL CALLBACK FindStatusLine(HWND child, LPARAM data)
{
    Search* search = reinterpret_cast<Search*>(data);
    // The state line of the Status page: control 1019 beside the page's gauge 1041.
    if (GetDlgCtrlID(child) == search->id && GetDlgItem(GetParent(child), 1041))
    {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

inline HWND StatusLineOf(HWND mainWindow)
{
    Search search = {1019, nullptr};
    EnumChildWindows(mainWindow, FindStatusLine, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A mouse click on the connection picture.
inline void Click(HWND button)
{
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// A visible message box of the process (caption without the version), or null.
inline HWND MessageBoxOf(DWORD processId)
{
    for (HWND window : testsupport::TopLevelWindowsOf(processId))
        if (IsWindowVisible(window) && testsupport::ClassName(window) == L"#32770" &&
            testsupport::WindowText(window) == MESSAGE_CAPTION)
            return window;
    return nullptr;
}

}  // namespace producttest
