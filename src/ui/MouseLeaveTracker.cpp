#include "ui/MouseLeaveTracker.h"

namespace {

SystemApiTable::Libraries WithUserLibrary(const wchar_t* libraryName)
{
    SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
    libraries.user = libraryName;
    return libraries;
}

}  // namespace

MouseLeaveTracker::MouseLeaveTracker() : user32(), systemTracking(0), watched(nullptr)
{
    SetRectEmpty(&windowRect);
    systemTracking = user32->HasTrackMouseEvent();
}

MouseLeaveTracker::MouseLeaveTracker(const wchar_t* libraryName)
    : user32(WithUserLibrary(libraryName)), systemTracking(0), watched(nullptr)
{
    SetRectEmpty(&windowRect);
    systemTracking = user32->HasTrackMouseEvent();
}

MouseLeaveTracker::~MouseLeaveTracker() { StopPolling(); }

int MouseLeaveTracker::Track(HWND window)
{
    if (systemTracking) {
        TRACKMOUSEEVENT request;
        request.cbSize = 16;
        request.dwFlags = TME_LEAVE;
        request.hwndTrack = window;
        request.dwHoverTime = HOVER_DEFAULT;
        return user32->TrackMouseEvent(&request) ? 1 : 0;
    }
    StopPolling();
    if (!GetWindowRect(window, &windowRect))
        return 0;
    if (!SetTimer(window, reinterpret_cast<UINT_PTR>(this), LEAVE_POLL_INTERVAL_MS, &MouseLeaveTracker::OnPoll))
        return 0;
    watched = window;
    return 1;
}

void MouseLeaveTracker::StopPolling()
{
    if (watched)
        KillTimer(watched, reinterpret_cast<UINT_PTR>(this));
    watched = nullptr;
}

void CALLBACK MouseLeaveTracker::OnPoll(HWND window, UINT, UINT_PTR id, DWORD)
{
    // Stopped first: a tick that was already queued when its timer was stopped finds no timer and
    // must not reach a tracker that may be gone.
    if (!KillTimer(window, id))
        return;
    MouseLeaveTracker* self = reinterpret_cast<MouseLeaveTracker*>(id);
    POINT pointer;
    if (GetCursorPos(&pointer) && PtInRect(&self->windowRect, pointer) && WindowFromPoint(pointer) == window) {
        if (SetTimer(window, id, LEAVE_POLL_INTERVAL_MS, &MouseLeaveTracker::OnPoll))
            return;
    }
    self->watched = nullptr;
    PostMessageW(window, WM_MOUSELEAVE, 0, 0);
}
