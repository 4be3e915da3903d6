#include "app/SingleInstance.h"

#include "core/Clock.h"

namespace {

// "Local\" is the session's namespace, and a session belongs to one user: each user who is
// logged on runs a copy of their own.
const wchar_t INSTANCE_MUTEX_NAME[] = L"Local\\VeromarkNetwork.Corvina.Veromark4GUtility";
// The window property that names the main window of the running copy.
const wchar_t MAIN_WINDOW_PROPERTY[] = L"VeromarkNetwork.Corvina.MainWindow";
const DWORD FIND_STEP_MS = 50;

BOOL CALLBACK FindMarkedWindow(HWND window, LPARAM found)
{
    if (!GetPropW(window, MAIN_WINDOW_PROPERTY))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

int SingleInstance::Claim()
{
    mutex.Reset(CreateMutexW(nullptr, FALSE, INSTANCE_MUTEX_NAME));
    if (!mutex.IsValid())
        return 1;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return 1;
    mutex.Reset();
    return 0;
}

void SingleInstance::MarkMainWindow(HWND window)
{
    SetPropW(window, MAIN_WINDOW_PROPERTY, reinterpret_cast<HANDLE>(1));
}

void SingleInstance::UnmarkMainWindow(HWND window) { RemovePropW(window, MAIN_WINDOW_PROPERTY); }

HWND SingleInstance::FindMainWindow(DWORD timeoutMs)
{
    ULONGLONG start = TickCount64();
    for (;;) {
        HWND found = nullptr;
        EnumWindows(FindMarkedWindow, reinterpret_cast<LPARAM>(&found));
        if (found || TickCount64() - start >= timeoutMs)
            return found;
        Sleep(FIND_STEP_MS);
    }
}

void SingleInstance::BringToFront(HWND window)
{
    if (IsIconic(window))
        ShowWindowAsync(window, SW_RESTORE);
    else
        ShowWindowAsync(window, SW_SHOW);
    SetForegroundWindow(window);
}
