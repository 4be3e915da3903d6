// Window messages that the main window, its pages and the usage counter worker exchange. All are
// posted, except MSG_TRAY_NOTIFY, which the shell delivers.
#pragma once

#include <windows.h>

const UINT MSG_USAGE_CHANGED = WM_APP + 1;         // to the Status page: refresh
const UINT MSG_LIMIT_REACHED = WM_APP + 2;         // to the main window: reached balloon
const UINT MSG_LIMIT_NEARLY_REACHED = WM_APP + 3;  // to the main window: nearly-reached balloon
const UINT MSG_TRAY_NOTIFY = WM_APP + 4;           // from the shell: wParam icon id, lParam notification
const UINT MSG_DAYS_UNTIL_CHANGED = WM_APP + 5;    // to the Data limit page: new days-until value
const UINT MSG_LIMIT_LEVEL = WM_APP + 6;           // to the Status page: wParam 0 below 80 %, 1 nearly, 2 reached
const UINT MSG_CONNECTION_CHANGED = WM_APP + 7;    // from the connection event sink: refresh
const UINT MSG_CONNECT_COMPLETED = WM_APP + 8;     // from the connection event sink: wParam request id, lParam status
