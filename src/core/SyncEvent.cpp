#include "core/SyncEvent.h"

#include "core/Clock.h"
#include "text/WString.h"

#include <sddl.h>

namespace {

// Global names exist on the NT family from Windows 2000 on.
int GlobalNamesPossible()
{
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwPlatformId = VER_PLATFORM_WIN32_NT;
    wanted.dwMajorVersion = 5;
    DWORDLONG condition = 0;
    condition = VerSetConditionMask(condition, VER_PLATFORMID, VER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_PLATFORMID | VER_MAJORVERSION, condition) ? 1 : 0;
}

// For a global event: full access for the system and administrators; interactive users may only
// wait for it and set it. No access for everyone else, and never a null DACL.
const wchar_t GLOBAL_EVENT_SDDL[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100002;;;IU)";

// Every kind of input, and any posted message (QS_ALLINPUT of these headers lacks
// QS_ALLPOSTMESSAGE): 0x5FF.
const DWORD PUMPING_WAKE_MASK = QS_ALLINPUT | QS_ALLPOSTMESSAGE;

}  // namespace

int SyncEvent::Create(int manualReset, int initiallySet, const wchar_t* name, int global)
{
    Close();
    owned = 1;
    WString globalName;
    SECURITY_ATTRIBUTES attributes = {};
    SECURITY_ATTRIBUTES* security = nullptr;
    LocalMemory descriptor;
    if (name && global == 1 && GlobalNamesPossible()) {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(GLOBAL_EVENT_SDDL, SDDL_REVISION_1,
                                                                 descriptor.Address(), nullptr)) {
            globalName.Format(L"Global\\%s", name);
            name = globalName;
            attributes.nLength = sizeof(attributes);
            attributes.lpSecurityDescriptor = descriptor.Get();
            security = &attributes;
        }
    }
    created.Reset(CreateEventW(security, manualReset ? TRUE : FALSE, initiallySet ? TRUE : FALSE, name));
    handle = created.Get();
    return handle ? 1 : 0;
}

void SyncEvent::Attach(HANDLE borrowed)
{
    Close();
    owned = 0;
    handle = borrowed;
}

void SyncEvent::Close()
{
    created.Reset();
    handle = nullptr;
    owned = 0;
}

int SyncEvent::Set() { return handle && SetEvent(handle) ? 1 : 0; }

int SyncEvent::Reset() { return handle && ResetEvent(handle) ? 1 : 0; }

DWORD SyncEvent::CollectHandles(HANDLE* handles, HANDLE extra) const
{
    DWORD count = 0;
    if (handle)
        handles[count++] = handle;
    if (extra && extra != INVALID_HANDLE_VALUE)
        handles[count++] = extra;
    return count;
}

int SyncEvent::Wait(DWORD milliseconds, int* timedOut, HANDLE extra)
{
    if (timedOut)
        *timedOut = 0;
    HANDLE handles[2];
    DWORD count = CollectHandles(handles, extra);
    if (count == 0)
        return 0;
    // A completion routine ends the alertable wait early; the next round waits only for what is
    // left of the time, so the bound holds however many routines run.
    const bool limited = milliseconds != INFINITE;
    const ULONGLONG deadline = TickCount64() + milliseconds;
    DWORD left = milliseconds;
    DWORD result;
    for (;;) {
        result = WaitForMultipleObjectsEx(count, handles, FALSE, left, TRUE);
        if (result != WAIT_IO_COMPLETION)
            break;
        if (limited) {
            ULONGLONG now = TickCount64();
            left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
    }
    if (result < WAIT_OBJECT_0 + count)
        return 1;
    if (result == WAIT_TIMEOUT && timedOut)
        *timedOut = 1;
    return 0;
}

int SyncEvent::WaitPumping(DWORD milliseconds, HANDLE extra)
{
    HANDLE handles[2];
    DWORD count = CollectHandles(handles, extra);
    const bool limited = milliseconds != INFINITE;
    const ULONGLONG deadline = TickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The caller's message loop must still see it.
                PostQuitMessage(static_cast<int>(message.wParam));
                return 0;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        DWORD left = INFINITE;
        if (limited) {
            ULONGLONG now = TickCount64();
            left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left, PUMPING_WAKE_MASK);
        if (result < WAIT_OBJECT_0 + count)
            return 1;
        if (result != WAIT_OBJECT_0 + count)
            return 0;
        // New input: another pass, unless the time is already over.
        if (limited && left == 0)
            return 0;
    }
}
