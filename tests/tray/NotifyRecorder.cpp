#include "tray/NotifyRecorder.h"

namespace traytest {

std::vector<NotifyCall> NotifyRecorder::calls;
std::vector<DWORD> NotifyRecorder::pauses;
int NotifyRecorder::failuresLeft = 0;
DWORD NotifyRecorder::failureError = 0;
bool NotifyRecorder::forwardToShell = false;

namespace {

int IconWidth(HICON icon)
{
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap;
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

}  // namespace

void NotifyRecorder::Reset()
{
    calls.clear();
    pauses.clear();
    failuresLeft = 0;
    failureError = 0;
}

BOOL WINAPI NotifyRecorder::Notify(DWORD command, NOTIFYICONDATAW* data)
{
    NotifyCall call;
    call.command = command;
    call.data = *data;
    call.balloonIconWidth = (data->uFlags & NIF_INFO) ? IconWidth(data->hBalloonIcon) : 0;
    calls.push_back(call);
    if (failuresLeft > 0) {
        --failuresLeft;
        SetLastError(failureError);
        return FALSE;
    }
    return forwardToShell ? Shell_NotifyIconW(command, data) : TRUE;
}

void NotifyRecorder::Pause(DWORD milliseconds) { pauses.push_back(milliseconds); }

}  // namespace traytest
