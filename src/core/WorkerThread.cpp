#include "core/WorkerThread.h"

namespace {

// How long to wait for a thread whose routine has returned to leave the system.
const DWORD THREAD_EXIT_WAIT_MS = 5000;

void ClearFlag(volatile LONG* flags, LONG flag)
{
    LONG seen = *flags;
    for (;;) {
        LONG previous = InterlockedCompareExchange(flags, seen & ~flag, seen);
        if (previous == seen)
            return;
        seen = previous;
    }
}

}  // namespace

WorkerThread::WorkerThread() : context(nullptr), argument(0), result(0), flags(0), routine(nullptr), threadId(0) {}

LONG WorkerThread::Flags() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&flags), 0, 0); }

DWORD WINAPI WorkerThread::Entry(void* parameter)
{
    WorkerThread* self = static_cast<WorkerThread*>(parameter);
    DWORD value = self->routine(self->context, self->argument);
    InterlockedExchange(&self->result, static_cast<LONG>(value));
    self->finished.Set();
    // Last touch of the object: once running is clear the owner may start again or go away.
    // The thread handle stays with the owner, so that no one closes it twice.
    ClearFlag(&self->flags, RUNNING);
    return value;
}

int WorkerThread::Start(WorkerRoutine newRoutine, void* newContext, DWORD newArgument)
{
    if (!newRoutine || (Flags() & RUNNING))
        return 0;
    WaitUntilThreadGone();
    routine = newRoutine;
    context = newContext;
    argument = newArgument;
    InterlockedExchange(&result, 0);
    if (!finished.Create(1, 0))
        return 0;
    InterlockedExchange(&flags, RUNNING);
    HANDLE created = CreateThread(nullptr, 0, Entry, this, 0, &threadId);
    if (!created) {
        InterlockedExchange(&flags, 0);
        threadId = 0;
        return 0;
    }
    thread.Reset(created);
    return 1;
}

int WorkerThread::RequestStop()
{
    LONG seen = Flags();
    for (;;) {
        if (!(seen & RUNNING))
            return 0;
        LONG previous = InterlockedCompareExchange(&flags, seen | STOP_REQUESTED, seen);
        if (previous == seen)
            return 1;
        seen = previous;
    }
}

int WorkerThread::StopRequested() const
{
    LONG now = Flags();
    return (now & RUNNING) && (now & STOP_REQUESTED) ? 1 : 0;
}

int WorkerThread::IsRunning() const { return (Flags() & RUNNING) ? 1 : 0; }

int WorkerThread::Join(DWORD milliseconds)
{
    // A routine that has already returned (it saw the stop request at once) still counts as
    // ended in time until its thread has been waited for; only a thread never started, or one
    // joined before, has nothing to join.
    if (!(Flags() & RUNNING) && !thread.IsValid())
        return 0;
    if (!finished.WaitPumping(milliseconds == 0 ? INFINITE : milliseconds))
        return 0;
    // The routine has returned; let the thread finish its last steps before the caller reuses
    // or destroys this object.
    WaitUntilThreadGone();
    return 1;
}

void WorkerThread::WaitUntilThreadGone()
{
    if (thread.IsValid())
        WaitForSingleObject(thread.Get(), THREAD_EXIT_WAIT_MS);
    thread.Reset();
}

void WorkerThread::Terminate()
{
    if (Flags() & RUNNING) {
        // A routine that has already returned is only leaving: wait for it instead of killing it.
        if (thread.IsValid() && WaitForSingleObject(finished.Handle(), 0) != WAIT_OBJECT_0) {
            ClearFlag(&flags, RUNNING);
            TerminateThread(thread.Get(), 0);
        }
        WaitUntilThreadGone();
        InterlockedExchange(&flags, 0);
    }
    InterlockedExchange(&result, 0);
    finished.Close();
}
