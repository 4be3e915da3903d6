#include "crash/ReportRecords.h"

#include <string.h>

namespace {
const ULONG THREAD_START_ADDRESS_CLASS = 9; // ThreadQuerySetWin32StartAddress
const DWORD TIB_ARBITRARY_USER_POINTER = 0x14;
const ULONG_PTR PAGE = 0x1000;
} // namespace

BOOL CALLBACK ReportRecords::DumpCallback(void* parameter, const PMINIDUMP_CALLBACK_INPUT input,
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

int ReportRecords::AddThread(DWORD threadId, HANDLE thread, const CONTEXT* context, ULONG64 stackBase,
                             ULONG64 stackEnd)
{
    if (threadCount >= THREAD_CAPACITY)
        return 0;
    ThreadRecord& record = threads[threadCount++];
    record.threadId = threadId;
    record.stackBase = stackBase;
    record.stackEnd = stackEnd;
    record.name[0] = 0;
    record.startAddress = 0;
    if (context)
        ReadThreadName(thread, static_cast<WORD>(context->SegFs), record.name);
    if (queryThread && thread) {
        DWORD start = 0;
        if (queryThread(thread, THREAD_START_ADDRESS_CLASS, &start, sizeof(start), nullptr) >= 0)
            record.startAddress = start;
    }
    return 1;
}

void ReportRecords::ReadThreadName(HANDLE thread, WORD fsSelector, char* name)
{
    name[0] = 0;
    LDT_ENTRY entry;
    memset(&entry, 0, sizeof(entry));
    if (!thread || !GetThreadSelectorEntry(thread, fsSelector, &entry))
        return;
    ULONG_PTR block = static_cast<ULONG_PTR>(entry.BaseLow) | (static_cast<ULONG_PTR>(entry.HighWord.Bytes.BaseMid) << 16) |
                      (static_cast<ULONG_PTR>(entry.HighWord.Bytes.BaseHi) << 24);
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
