#include "support/ThreadStarts.h"

#include <tlhelp32.h>

namespace {

// Filled by the loader's thread-start callback, from any thread, before main runs too: plain
// zero-initialised storage that needs no constructor.
const LONG capacity = 65536;
volatile LONG startedIds[capacity];
volatile LONG startedCount;
HANDLE volatile startedEvent;

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH)
        return;
    LONG slot = InterlockedIncrement(&startedCount) - 1;
    if (slot < capacity)
        InterlockedExchange(&startedIds[slot], static_cast<LONG>(GetCurrentThreadId()));
    HANDLE event = startedEvent;
    if (event)
        SetEvent(event);
}

bool HasStarted(DWORD threadId)
{
    LONG count = startedCount;
    if (count > capacity)
        return true;  // more threads than the record holds: say nothing of them
    for (LONG slot = 0; slot < count; ++slot)
        if (static_cast<DWORD>(startedIds[slot]) == threadId)
            return true;
    return false;
}

}  // namespace

// The loader calls every callback of the image's TLS directory as each thread starts, once the
// thread can take signals.
#ifdef _MSC_VER
#pragma comment(linker, "/INCLUDE:_tls_used")
#pragma comment(linker, "/INCLUDE:_threadStartsCallback")
#pragma data_seg(".CRT$XLB")
extern "C" PIMAGE_TLS_CALLBACK threadStartsCallback = OnThreadEvent;
#pragma data_seg()
#else
extern "C" {
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK threadStartsCallback = OnThreadEvent;
}
#endif

namespace testsupport {

bool AllThreadsStarted()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    bool all = true;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more && all; more = Thread32Next(snapshot, &entry))
        all = entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId() ||
              HasStarted(entry.th32ThreadID);
    CloseHandle(snapshot);
    return all;
}

bool WaitForThreadStarts(DWORD timeoutMs)
{
    if (!startedEvent) {
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (InterlockedCompareExchangePointer(&startedEvent, event, nullptr) != nullptr)
            CloseHandle(event);
    }
    DWORD begun = GetTickCount();
    for (;;) {
        if (AllThreadsStarted())
            return true;
        DWORD spent = GetTickCount() - begun;
        if (spent >= timeoutMs)
            return false;
        // A start that came between the look and the wait has set the event already.
        WaitForSingleObject(startedEvent, timeoutMs - spent);
    }
}

}  // namespace testsupport
