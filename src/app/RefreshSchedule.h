// When the main window reads the modem state again: the period of its refresh timer and what a
// device change notification does to it.
#pragma once

#include <windows.h>

const UINT_PTR REFRESH_TIMER_ID = 1;
const UINT REFRESH_PERIOD_MS = 60000;
const UINT REFRESH_PERIOD_CHANGING_MS = 1000;  // while a connection is being made or ended
// A modem's ports arrive a moment before the Mobile Broadband service lists it: the refresh after
// a port arrival waits that moment, so a plugged modem shows within about a second.
const UINT REFRESH_AFTER_PORT_ARRIVAL_MS = 1000;

// Arms (or re-arms) a window's refresh timer (REFRESH_TIMER_ID) to fire `periodMs` from now.
typedef void (*RefreshTimerArm)(HWND window, UINT periodMs);
// The system's timer: SetTimer.
void ArmRefreshTimer(HWND window, UINT periodMs);

// 1 for the activation states in which the connection is changing (activating, deactivating).
int IsConnectionChanging(ULONG activationState);
// The timer period that follows a refresh.
UINT RefreshPeriod(int connectionChanging);

enum DeviceChangeAction
{
    DEVICE_CHANGE_IGNORED,
    DEVICE_CHANGE_REFRESH_SOON,  // re-arm the timer with REFRESH_AFTER_PORT_ARRIVAL_MS
    DEVICE_CHANGE_REFRESH_NOW
};

// What WM_DEVICECHANGE (wParam, lParam) asks for: a port that arrived refreshes soon, a port that
// was removed refreshes at once, anything else changes nothing.
DeviceChangeAction ActionForDeviceChange(WPARAM event, LPARAM data);
