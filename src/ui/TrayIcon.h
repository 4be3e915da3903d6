// One icon in the notification area of the taskbar, with balloon messages from it. The icon is
// added again when the shell restarts (the "TaskbarCreated" message), and a shell that is too busy
// to answer is asked again.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "platform/Handles.h"
#include "platform/SystemApiTable.h"
#include "ui/WindowSubclass.h"

// The size of NOTIFYICONDATAW that the shell of a release expects: 956 bytes from Windows 6.0
// (with the balloon icon), 952 from 5.1 (with the item GUID), 936 before.
DWORD NotifyIconDataSizeFor(const OSVERSIONINFOW& release);
// The same for the running Windows.
DWORD NotifyIconDataSize();

// A shell that answers with ERROR_TIMEOUT is asked at most this often, pausing after each failure.
const unsigned NOTIFY_ATTEMPTS = 10;
const DWORD NOTIFY_RETRY_PAUSE_MS = 1000;
const unsigned TRAY_TIP_MAX = 127;
const unsigned BALLOON_TITLE_MAX = 63;
const unsigned BALLOON_TEXT_MAX = 255;

typedef BOOL(WINAPI* NotifyIconFunction)(DWORD command, NOTIFYICONDATAW* data);
typedef void (*PauseFunction)(DWORD milliseconds);

class TrayIcon
{
public:
    TrayIcon();
    // Looks the optional functions up in the named libraries (tests name a missing one).
    explicit TrayIcon(const SystemApiTable::Libraries& libraries);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    ~TrayIcon();

    // Loads the icon at the small icon size, then Add.
    int AddFromResource(HWND owner, int iconId, UINT callbackMessage, const wchar_t* tip, HINSTANCE module);
    // Shows `icon` (owned from now on) with `tip` (cut to 127 code units); the shell sends
    // `callbackMessage` to `owner`. 0 while an icon is shown, or when the shell refuses it; a
    // refused icon leaves the object free for the next attempt.
    int Add(HWND owner, HICON icon, UINT callbackMessage, const wchar_t* tip, HINSTANCE module);
    // A balloon from the icon, taken away by the object's own timer after `timeoutMs`. The
    // balloon icon is icon `iconId` of the resource module at the large size, or `iconHandle`
    // (the caller's) when `iconId` is -1. 0 without an icon.
    int ShowBalloon(const wchar_t* title, const wchar_t* text, UINT timeoutMs, DWORD infoFlags, int iconId,
                    HICON iconHandle);
    int HideBalloon();
    // The icon's tip for the icon shown now (cut as Add cuts it); 0 without an icon. A tip that
    // is the same as before asks nothing of the shell.
    int SetTip(const wchar_t* tip);
    // Deletes the icon; 0 when there is none or the shell kept it.
    int Remove();

    // An icon resource at the system's small or large icon size; the caller destroys it.
    HICON LoadIconSized(HINSTANCE module, int iconId, int small);
    // Every notification-area request: the structure size written, and retried while the shell
    // times out. 1 on success.
    int Notify(DWORD command, NOTIFYICONDATAW* data);

    // The shell function and the pause between attempts; tests put stand-ins in. Null: the
    // system's own.
    void SetShellFunctions(NotifyIconFunction notify, PauseFunction pause);

    HWND Owner() const { return owner; }
    int IsAdded() const { return added; }
    const NOTIFYICONDATAW& IconData() const { return iconData; }
    UINT TaskbarCreatedMessage() const { return taskbarCreatedMessage; }
    bool WatchesTaskbar() const { return subclass.IsInstalled(); }

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    static void CALLBACK OnBalloonTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    // Gives the icon to the shell again, as after its restart.
    int AddAgain();
    // Back to no icon, after the shell refused one.
    void Forget();
    void StopBalloonTimer();
    // A request about the icon: the owner and icon id 1, everything else empty.
    void StartRequest(NOTIFYICONDATAW& request) const;

    HWND owner;
    NOTIFYICONDATAW iconData;
    TaggedSubclass<SUBCLASS_TAG_TRAY_ICON> subclass;
    UINT taskbarCreatedMessage;
    IconHandle icon;
    HINSTANCE resourceModule;
    int added;
    SystemFunctions shellApi;
    NotifyIconFunction notifyFunction;
    PauseFunction pauseFunction;
    HWND balloonTimerWindow;  // where the balloon timer runs; null when none
};
