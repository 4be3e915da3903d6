// What the dump writer reports about modules and threads, collected by its callback for the
// debug report's ModuleList and ThreadList. The records come from fixed pools reserved with the
// program, so that a crash in a damaged heap still gets its lists.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include "crash/DebugHelp.h"

struct ModuleRecord
{
    wchar_t path[MAX_PATH + 1];
    ULONGLONG imageBase;  // a sign-extended 32-bit base has its upper half cleared
    DWORD imageSize;
    DWORD checkSum;
    DWORD timeDateStamp;  // seconds since 1970-01-01 00:00 UTC
    VS_FIXEDFILEINFO versionInfo;
};

struct ThreadRecord
{
    static const unsigned NAME_LENGTH = 99;

    DWORD threadId;
    ULONGLONG stackBase;
    ULONGLONG stackEnd;
    char name[NAME_LENGTH + 1];  // empty when the thread has none
    DWORD startAddress;          // 0 when it cannot be asked
};

class ReportRecords
{
public:
    static const unsigned MODULE_CAPACITY = 384;
    static const unsigned THREAD_CAPACITY = 256;

    ReportRecords() : moduleCount(0), threadCount(0), queryThread(nullptr) {}
    ReportRecords(const ReportRecords&) = delete;
    ReportRecords& operator=(const ReportRecords&) = delete;

    void Clear()
    {
        moduleCount = 0;
        threadCount = 0;
    }
    void ClearModules() { moduleCount = 0; }
    void ClearThreads() { threadCount = 0; }
    // The thread start addresses are asked with this when it is set.
    void SetThreadQuery(DebugHelp::QueryThreadFunction query) { queryThread = query; }

    // For MINIDUMP_CALLBACK_INFORMATION: TRUE for every call, so the dump holds everything offered.
    static BOOL CALLBACK DumpCallback(void* parameter, MINIDUMP_CALLBACK_INPUT* const input,
                                      PMINIDUMP_CALLBACK_OUTPUT output);

    // Appends a record; 0 when the pool is used up (the record is skipped).
    int AddModule(const wchar_t* path, ULONG64 base, ULONG size, ULONG checkSum, ULONG timeDateStamp,
                  const VS_FIXEDFILEINFO& versionInfo);
    int AddThread(DWORD threadId, HANDLE thread, const CONTEXT* context, ULONG64 stackBase, ULONG64 stackEnd);

    unsigned ModuleCount() const { return moduleCount; }
    unsigned ThreadCount() const { return threadCount; }
    const ModuleRecord& Module(unsigned i) const { return modules[i]; }
    const ThreadRecord& Thread(unsigned i) const { return threads[i]; }

    // The name a thread's information block points to (ArbitraryUserPointer at offset 0x14),
    // copied through ReadProcessMemory so that any pointer, however wild, cannot fault here;
    // at most NAME_LENGTH characters. Empty when there is none. The block is found by the native
    // thread query when there is one, else by the FS selector's descriptor.
    static void ReadThreadName(HANDLE thread, WORD fsSelector, DebugHelp::QueryThreadFunction query, char* name);
    // The thread's start address; 0 when it cannot be asked.
    static DWORD ReadStartAddress(HANDLE thread, DebugHelp::QueryThreadFunction query);
    // A NUL-terminated narrow text at an address that may be anything, copied the same guarded way.
    static void CopyGuardedText(ULONG_PTR address, char* out, unsigned maxLength);

private:
    ModuleRecord modules[MODULE_CAPACITY];
    ThreadRecord threads[THREAD_CAPACITY];
    unsigned moduleCount;
    unsigned threadCount;
    DebugHelp::QueryThreadFunction queryThread;
};
