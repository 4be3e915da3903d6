#include "ui/TrayIcon.h"

#include "sysinfo/SystemVersion.h"
#include "ui/ImageList.h"

namespace {

const UINT TRAY_ICON_ID = 1;
const UINT TRAY_VERSION = 4;  // NOTIFYICON_VERSION_4
const DWORD SIZE_WITH_BALLOON_ICON = 956;
const DWORD SIZE_WITH_ITEM_GUID = 952;
const DWORD SIZE_BEFORE_XP = 936;

void CopyCut(wchar_t* out, unsigned capacity, const wchar_t* text, unsigned maxLength)
{
    unsigned length = 0;
    if (text) {
        while (length < maxLength && length + 1 < capacity && text[length]) {
            out[length] = text[length];
            ++length;
        }
    }
    out[length] = 0;
}

void PauseFor(PauseFunction pause, DWORD milliseconds)
{
    if (pause)
        pause(milliseconds);
    else
        Sleep(milliseconds);
}

}  // namespace

DWORD NotifyIconDataSizeFor(const OSVERSIONINFOW& release)
{
    if (SystemVersion::IsVersionOrLaterFor(release, VERSION_VISTA, 0))
        return SIZE_WITH_BALLOON_ICON;
    if (SystemVersion::IsVersionOrLaterFor(release, VERSION_WINXP, 0))
        return SIZE_WITH_ITEM_GUID;
    return SIZE_BEFORE_XP;
}

DWORD NotifyIconDataSize()
{
    if (SystemVersion::IsVersionOrLater(VERSION_VISTA, 0))
        return SIZE_WITH_BALLOON_ICON;
    if (SystemVersion::IsVersionOrLater(VERSION_WINXP, 0))
        return SIZE_WITH_ITEM_GUID;
    return SIZE_BEFORE_XP;
}

TrayIcon::TrayIcon()
    : owner(nullptr), taskbarCreatedMessage(0), resourceModule(nullptr), added(0), shellApi(), notifyFunction(nullptr),
      pauseFunction(nullptr), balloonTimerWindow(nullptr)
{
    ZeroMemory(&iconData, sizeof(iconData));
}

TrayIcon::TrayIcon(const SystemApiTable::Libraries& libraries)
    : owner(nullptr), taskbarCreatedMessage(0), resourceModule(nullptr), added(0), shellApi(libraries),
      notifyFunction(nullptr), pauseFunction(nullptr), balloonTimerWindow(nullptr)
{
    ZeroMemory(&iconData, sizeof(iconData));
}

TrayIcon::~TrayIcon()
{
    StopBalloonTimer();
    if (owner)
        Remove();
    subclass.Remove();
}

void TrayIcon::SetShellFunctions(NotifyIconFunction notify, PauseFunction pause)
{
    notifyFunction = notify;
    pauseFunction = pause;
}

HICON TrayIcon::LoadIconSized(HINSTANCE module, int iconId, int small)
{
    return ::LoadIconSized(module, iconId, small, shellApi.Table());
}

int TrayIcon::Notify(DWORD command, NOTIFYICONDATAW* data)
{
    data->cbSize = NotifyIconDataSize();
    for (unsigned attempt = 0; attempt < NOTIFY_ATTEMPTS; ++attempt) {
        SetLastError(0);
        // The shell is bound when the first warning needs it, not imported.
        if (notifyFunction ? notifyFunction(command, data) : shellApi->Shell_NotifyIconW(command, data))
            return 1;
        // Only a shell that is busy is asked again; the version request is never repeated.
        if (command == NIM_SETVERSION || GetLastError() != ERROR_TIMEOUT)
            return 0;
        PauseFor(pauseFunction, NOTIFY_RETRY_PAUSE_MS);
    }
    return 0;
}

int TrayIcon::AddFromResource(HWND newOwner, int iconId, UINT callbackMessage, const wchar_t* tip, HINSTANCE module)
{
    if (owner)
        return 0;
    return Add(newOwner, LoadIconSized(module, iconId, 1), callbackMessage, tip, module);
}

int TrayIcon::Add(HWND newOwner, HICON newIcon, UINT callbackMessage, const wchar_t* tip, HINSTANCE module)
{
    if (owner) {
        // Refused, but the icon was handed over all the same.
        if (newIcon != icon.Get())
            IconHandle refused(newIcon);
        return 0;
    }
    resourceModule = module;
    owner = newOwner;
    icon.Reset(newIcon);
    ZeroMemory(&iconData, sizeof(iconData));
    iconData.hWnd = owner;
    iconData.uID = TRAY_ICON_ID;
    iconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    iconData.uCallbackMessage = callbackMessage;
    iconData.hIcon = icon.Get();
    CopyCut(iconData.szTip, sizeof(iconData.szTip) / sizeof(iconData.szTip[0]), tip, TRAY_TIP_MAX);

    taskbarCreatedMessage = RegisterWindowMessageW(L"TaskbarCreated");
    subclass.Remove();
    HWND topWindow = GetParent(owner) ? GetParent(owner) : owner;
    subclass.Install(topWindow, &TrayIcon::Callback, this);

    return AddAgain();
}

int TrayIcon::AddAgain()
{
    NOTIFYICONDATAW data = iconData;
    if (!Notify(NIM_ADD, &data)) {
        // The shell has no icon of ours: nothing is kept, so that the next warning can try again
        // instead of being refused for an icon that is not there.
        Forget();
        return 0;
    }
    iconData.cbSize = data.cbSize;
    // Asked of no icon (id 0): the icon keeps the classic callback, whose lParam is the whole
    // notification code.
    NOTIFYICONDATAW version;
    ZeroMemory(&version, sizeof(version));
    version.hWnd = owner;
    version.uID = 0;
    version.uVersion = TRAY_VERSION;
    Notify(NIM_SETVERSION, &version);
    added = 1;
    return 1;
}

void TrayIcon::StartRequest(NOTIFYICONDATAW& request) const
{
    ZeroMemory(&request, sizeof(request));
    request.hWnd = owner;
    request.uID = TRAY_ICON_ID;
}

int TrayIcon::ShowBalloon(const wchar_t* title, const wchar_t* text, UINT timeoutMs, DWORD infoFlags, int iconId,
                          HICON iconHandle)
{
    if (!owner)
        return 0;
    NOTIFYICONDATAW request;
    StartRequest(request);
    request.uFlags = NIF_INFO;
    request.uTimeout = timeoutMs;
    request.dwInfoFlags = infoFlags;
    CopyCut(request.szInfoTitle, sizeof(request.szInfoTitle) / sizeof(request.szInfoTitle[0]), title,
            BALLOON_TITLE_MAX);
    CopyCut(request.szInfo, sizeof(request.szInfo) / sizeof(request.szInfo[0]), text, BALLOON_TEXT_MAX);
    // The shell keeps a copy of the balloon icon; one loaded here is destroyed after the request.
    IconHandle loaded;
    if (iconId != -1) {
        loaded.Reset(LoadIconSized(resourceModule, iconId, 0));
        request.hBalloonIcon = loaded.Get();
    } else {
        request.hBalloonIcon = iconHandle;
    }
    StopBalloonTimer();
    if (SetTimer(owner, reinterpret_cast<UINT_PTR>(this), timeoutMs, &TrayIcon::OnBalloonTimer))
        balloonTimerWindow = owner;
    return Notify(NIM_MODIFY, &request);
}

int TrayIcon::HideBalloon()
{
    StopBalloonTimer();
    if (!owner)
        return 0;
    NOTIFYICONDATAW request;
    StartRequest(request);
    request.uFlags = NIF_INFO;
    return Notify(NIM_MODIFY, &request);
}

int TrayIcon::SetTip(const wchar_t* tip)
{
    if (!owner)
        return 0;
    wchar_t cut[sizeof(iconData.szTip) / sizeof(iconData.szTip[0])];
    CopyCut(cut, sizeof(cut) / sizeof(cut[0]), tip, TRAY_TIP_MAX);
    // The same tip again asks nothing of the shell.
    if (lstrcmpW(cut, iconData.szTip) == 0)
        return 1;
    CopyCut(iconData.szTip, sizeof(iconData.szTip) / sizeof(iconData.szTip[0]), tip, TRAY_TIP_MAX);
    NOTIFYICONDATAW request;
    StartRequest(request);
    request.uFlags = NIF_TIP;
    CopyCut(request.szTip, sizeof(request.szTip) / sizeof(request.szTip[0]), tip, TRAY_TIP_MAX);
    return Notify(NIM_MODIFY, &request);
}

int TrayIcon::Remove()
{
    if (!owner)
        return 0;
    StopBalloonTimer();
    int result = 0;
    if (added) {
        NOTIFYICONDATAW request;
        StartRequest(request);
        result = Notify(NIM_DELETE, &request);
        if (result)
            added = 0;
    }
    // An icon the shell would not delete keeps the object, so that a later Remove can try again.
    if (result)
        owner = nullptr;
    subclass.Remove();
    icon.Reset();
    iconData.hIcon = nullptr;
    return result;
}

void TrayIcon::Forget()
{
    StopBalloonTimer();
    subclass.Remove();
    icon.Reset();
    iconData.hIcon = nullptr;
    added = 0;
    owner = nullptr;
}

void TrayIcon::StopBalloonTimer()
{
    if (balloonTimerWindow)
        KillTimer(balloonTimerWindow, reinterpret_cast<UINT_PTR>(this));
    balloonTimerWindow = nullptr;
}

void CALLBACK TrayIcon::OnBalloonTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    // A timer message that was already queued when its timer was stopped finds no timer left and
    // must not reach an object that may be gone.
    if (!KillTimer(window, id))
        return;
    TrayIcon* self = reinterpret_cast<TrayIcon*>(id);
    self->balloonTimerWindow = nullptr;
    self->HideBalloon();
}

int TrayIcon::Callback(HWND, UINT message, WPARAM, LPARAM, LRESULT*, void* self)
{
    TrayIcon* tray = static_cast<TrayIcon*>(self);
    if (tray->taskbarCreatedMessage && message == tray->taskbarCreatedMessage && tray->owner)
        tray->AddAgain();
    return 0;
}
