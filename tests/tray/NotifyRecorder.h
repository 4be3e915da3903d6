// A stand-in for Shell_NotifyIconW: records every request, fails as many times as told, and
// either answers success itself or passes the request on to the real shell.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <vector>

namespace traytest {

struct NotifyCall
{
    DWORD command;
    NOTIFYICONDATAW data;
    int balloonIconWidth;  // of the balloon icon at the time of the call, 0 without one
};

struct NotifyRecorder
{
    static std::vector<NotifyCall> calls;
    static std::vector<DWORD> pauses;
    static int failuresLeft;  // the next calls that fail
    static DWORD failureError;
    static bool forwardToShell;

    static void Reset();
    static BOOL WINAPI Notify(DWORD command, NOTIFYICONDATAW* data);
    static void Pause(DWORD milliseconds);
};

}  // namespace traytest
