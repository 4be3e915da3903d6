// Tells a window when the pointer has left it: through TrackMouseEvent where the system has it,
// else by looking at the pointer every 100 ms.
#pragma once

#include <windows.h>

#include "platform/SystemApiTable.h"

const UINT LEAVE_POLL_INTERVAL_MS = 100;

class MouseLeaveTracker
{
public:
    MouseLeaveTracker();
    // Looks TrackMouseEvent up in the named library (tests name one without it).
    explicit MouseLeaveTracker(const wchar_t* libraryName);
    MouseLeaveTracker(const MouseLeaveTracker&) = delete;
    MouseLeaveTracker& operator=(const MouseLeaveTracker&) = delete;
    ~MouseLeaveTracker();

    // Asks for one WM_MOUSELEAVE to `window` when the pointer leaves it. 1 when asked.
    int Track(HWND window);
    bool HasSystemTracking() const { return systemTracking != 0; }

private:
    static void CALLBACK OnPoll(HWND window, UINT message, UINT_PTR id, DWORD time);
    void StopPolling();

    SystemFunctions user32;
    int systemTracking;  // TrackMouseEvent exists
    RECT windowRect;     // screen rectangle of the watched window when tracking began
    HWND watched;        // the window the fallback timer watches, or null
};
