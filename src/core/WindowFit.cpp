#include "core/WindowFit.h"

namespace {

// The start of a span of `size` placed at `start` inside [low, high).
LONG FitSpan(LONG start, LONG size, LONG low, LONG high, bool keepEnd)
{
    if (size > high - low)
        return keepEnd ? high - size : low;
    if (start < low)
        return low;
    if (start + size > high)
        return high - size;
    return start;
}

}  // namespace

POINT FitWindowOrigin(const RECT& window, const RECT& work)
{
    POINT origin;
    // Too wide: the close box at the right stays reachable; too tall: the title bar at the top.
    origin.x = FitSpan(window.left, window.right - window.left, work.left, work.right, true);
    origin.y = FitSpan(window.top, window.bottom - window.top, work.top, work.bottom, false);
    return origin;
}

void FitWindowToWorkArea(HWND window)
{
    RECT placed;
    if (!GetWindowRect(window, &placed))
        return;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    POINT origin = FitWindowOrigin(placed, monitor.rcWork);
    if (origin.x != placed.left || origin.y != placed.top)
        SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
