// A thread that runs one routine and can be asked to stop; the routine polls StopRequested.
#pragma once

#include <windows.h>

#include "core/SyncEvent.h"
#include "platform/Handles.h"

typedef DWORD (*WorkerRoutine)(void* context, DWORD argument);

class WorkerThread
{
public:
    WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() { Terminate(); }

    // 0 when already running or when the thread cannot be made.
    int Start(WorkerRoutine routine, void* context, DWORD argument);
    // Raises the stop request of a running thread; 1 when it was running.
    int RequestStop();
    int StopRequested() const;
    int IsRunning() const;
    // Waits (dispatching this thread's messages) until the routine has returned; 0 means no limit.
    // 1 when it ended within the time (also before the call), 0 when it was never started, was
    // joined before, or did not end.
    int Join(DWORD milliseconds);
    // Forced end of a thread that is still running (TerminateThread: only for a routine that holds
    // no lock and has really started); also forgets the result.
    void Terminate();

    DWORD Result() const { return static_cast<DWORD>(result); }
    DWORD ThreadId() const { return threadId; }
    // Set when the routine has returned.
    HANDLE FinishedEvent() const { return finished.Handle(); }

private:
    static const LONG RUNNING = 1;
    static const LONG STOP_REQUESTED = 2;

    static DWORD WINAPI Entry(void* self);
    LONG Flags() const;
    void WaitUntilThreadGone();

    void* context;
    DWORD argument;
    volatile LONG result;
    volatile LONG flags;
    WorkerRoutine routine;
    SyncEvent finished;
    KernelHandle thread;
    DWORD threadId;
};
