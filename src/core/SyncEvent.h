// An event object with a plain wait and a wait that keeps the waiting thread's window messages
// flowing (for the user-interface thread).
#pragma once

#include <windows.h>

#include "platform/Handles.h"

class SyncEvent
{
public:
    SyncEvent() : owned(0), created(), handle(nullptr) {}
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;
    ~SyncEvent() { Close(); }

    // Closes a previous handle, then creates the event. With a name and `global` 1 the event is
    // made in the global namespace. 1 when a handle results.
    int Create(int manualReset, int initiallySet, const wchar_t* name = nullptr, int global = 0);
    // Uses an event handle made elsewhere; it is not closed here.
    void Attach(HANDLE borrowed);
    void Close();
    int Set();
    int Reset();
    HANDLE Handle() const { return handle; }
    int IsCreated() const { return handle != nullptr ? 1 : 0; }

    // Waits for this event (or the extra handle), alertably. 1 when signalled; 0 on time-out
    // (timedOut = 1) or failure (timedOut = 0). Completion routines run during the wait do not
    // extend it past `milliseconds`.
    int Wait(DWORD milliseconds, int* timedOut = nullptr, HANDLE extra = nullptr);
    // Waits while dispatching this thread's messages. 1 when a handle is signalled; 0 on time-out,
    // failure, or a WM_QUIT, which is posted again for the caller's message loop.
    int WaitPumping(DWORD milliseconds, HANDLE extra = nullptr);

private:
    DWORD CollectHandles(HANDLE* handles, HANDLE extra) const;

    int owned;
    KernelHandle created;  // the event made by Create; empty for an attached one
    HANDLE handle;         // the event waited for and set, created or attached
};
