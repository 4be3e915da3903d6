// Root of every window object: the window handle, the module whose resources build it, the
// window's own icons and its minimum tracking size.
#pragma once

#include <windows.h>

#include "platform/Handles.h"

class SystemApiTable;

class WindowBase
{
public:
    WindowBase();
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;
    virtual ~WindowBase();

    HWND Window() const { return window; }
    HINSTANCE Instance() const { return instance; }

    // Loads icon group `iconId` of the instance at the small and large sizes and gives both to
    // the window; a missing icon leaves that size without an icon.
    void SetIcons(int iconId);
    HICON SmallIcon() const { return smallIcon.Get(); }
    HICON LargeIcon() const { return largeIcon.Get(); }

    void SetMinimumSize(int width, int height)
    {
        minWidth = width;
        minHeight = height;
    }
    // Tests swap in a table whose libraries are missing to reach the fallbacks.
    void SetSystemFunctions(SystemApiTable* table) { systemFunctions = table; }

    // The large icon size for one system metric: above 48 → 256, above 32 → 48, above 16 → 32.
    static int LargeIconSize(int metric);

protected:
    HWND window;
    HINSTANCE instance;
    IconHandle smallIcon;
    IconHandle largeIcon;
    int minWidth;   // pixels; -1 = no minimum
    int minHeight;  // pixels; -1 = no minimum
    SystemApiTable* systemFunctions;
};
