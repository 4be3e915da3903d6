#include "crash/ReportRecords.h"

#include <string.h>

#include "platform/Handles.h"

namespace {
const ULONG THREAD_BASIC_INFORMATION_CLASS = 0;
const ULONG THREAD_START_ADDRESS_CLASS = 9;  // ThreadQuerySetWin32StartAddress

struct ThreadBasicInformation
{
    LONG exitStatus;
    void* informationBlock;
    void* clientId[2];
    ULONG_PTR affinityMask;
    LONG priority;
    LONG basePriority;
};
const DWORD TIB_ARBITRARY_USER_POINTER = 0x14;
const ULONG_PTR PAGE = 0x1000;
}  // namespace

BOOL CALLBACK ReportRecords::DumpCallback(void* parameter, MINIDUMP_CALLBACK_INPUT* const input,
                                          PMINIDUMP_CALLBACK_OUTPUT)
{
    ReportRecords* records = static_cast<ReportRecords*>(parameter);
    if (!records || !input)
        return TRUE;
    if (input->CallbackType == ModuleCallback) {
        const MINIDUMP_MODULE_CALLBACK& module = input->Module;
        records->AddModule(module.FullPath, module.BaseOfImage, module.SizeOfImage, module.CheckSum,
                           module.TimeDateStamp, module.VersionInfo);
    } else if (input->CallbackType == ThreadCallback) {
        const MINIDUMP_THREAD_CALLBACK& thread = input->Thread;
        records->AddThread(thread.ThreadId, thread.ThreadHandle, &thread.Context, thread.StackBase, thread.StackEnd);
    }
    return TRUE;
}

int ReportRecords::AddModule(const wchar_t* path, ULONG64 base, ULONG size, ULONG checkSum, ULONG timeDateStamp,
                             const VS_FIXEDFILEINFO& versionInfo)
{
    if (moduleCount >= MODULE_CAPACITY)
        return 0;
    ModuleRecord& record = modules[moduleCount++];
    record.path[0] = 0;
    if (path) {
        wcsncpy(record.path, path, MAX_PATH);
        record.path[MAX_PATH] = 0;
    }
    record.imageBase = (base >> 32) == 0xFFFFFFFFu ? (base & 0xFFFFFFFFu) : base;
    record.imageSize = size;
    record.checkSum = checkSum;
    record.timeDateStamp = timeDateStamp;
    record.versionInfo = versionInfo;
    return 1;
}

int ReportRecords::AddThread(DWORD threadId, HANDLE thread, const CONTEXT* context, ULONG64 stackBase, ULONG64 stackEnd)
{
    if (threadCount >= THREAD_CAPACITY)
        return 0;
    ThreadRecord& record = threads[threadCount++];
    record.threadId = threadId;
    record.stackBase = stackBase;
    record.stackEnd = stackEnd;
    record.name[0] = 0;
    record.startAddress = 0;
    // The dump writer's handle may lack the query right (or be missing): ask with one of our own.
    KernelHandle own(thread ? nullptr : OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId));
    HANDLE queried = thread ? thread : own.Get();
    if (!queried)
        return 1;
    ReadThreadName(queried, context ? static_cast<WORD>(context->SegFs) : 0, queryThread, record.name);
    record.startAddress = ReadStartAddress(queried, queryThread);
    if (record.startAddress == 0 && thread) {
        own.Reset(OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId));
        if (own.IsValid()) {
            record.startAddress = ReadStartAddress(own.Get(), queryThread);
            if (!record.name[0])
                ReadThreadName(own.Get(), 0, queryThread, record.name);
        }
    }
    return 1;
}

DWORD ReportRecords::ReadStartAddress(HANDLE thread, DebugHelp::QueryThreadFunction query)
{
    DWORD start = 0;
    if (!query || !thread || query(thread, THREAD_START_ADDRESS_CLASS, &start, sizeof(start), nullptr) < 0)
        return 0;
    return start;
}

void ReportRecords::ReadThreadName(HANDLE thread, WORD fsSelector, DebugHelp::QueryThreadFunction query, char* name)
{
    name[0] = 0;
    if (!thread)
        return;
    // Wine gives every thread the same FS selector, whose descriptor then names one block for
    // all of them; the native query names the thread's own.
    ULONG_PTR block = 0;
    ThreadBasicInformation basic;
    memset(&basic, 0, sizeof(basic));
    if (query && query(thread, THREAD_BASIC_INFORMATION_CLASS, &basic, sizeof(basic), nullptr) >= 0)
        block = reinterpret_cast<ULONG_PTR>(basic.informationBlock);
    if (!block && fsSelector) {
        LDT_ENTRY entry;
        memset(&entry, 0, sizeof(entry));
        if (!GetThreadSelectorEntry(thread, fsSelector, &entry))
            return;
        block = static_cast<ULONG_PTR>(entry.BaseLow) | (static_cast<ULONG_PTR>(entry.HighWord.Bytes.BaseMid) << 16) |
                (static_cast<ULONG_PTR>(entry.HighWord.Bytes.BaseHi) << 24);
    }
    if (!block)
        return;
    DWORD pointer = 0;
    SIZE_T read = 0;
    if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(block + TIB_ARBITRARY_USER_POINTER),
                           &pointer, sizeof(pointer), &read) ||
        read != sizeof(pointer) || pointer == 0)
        return;
    CopyGuardedText(pointer, name, ThreadRecord::NAME_LENGTH);
}

void ReportRecords::CopyGuardedText(ULONG_PTR address, char* out, unsigned maxLength)
{
    unsigned copied = 0;
    out[0] = 0;
    while (copied < maxLength) {
        // Never read across a page boundary in one call: the next page may not exist.
        ULONG_PTR at = address + copied;
        SIZE_T chunk = PAGE - (at & (PAGE - 1));
        if (chunk > maxLength - copied)
            chunk = maxLength - copied;
        SIZE_T read = 0;
        if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(at), out + copied, chunk, &read) ||
            read == 0)
            break;
        void* terminator = memchr(out + copied, 0, read);
        if (terminator) {
            copied = static_cast<unsigned>(static_cast<char*>(terminator) - out);
            break;
        }
        copied += static_cast<unsigned>(read);
    }
    out[copied] = 0;
}
