// Fails on purpose, as its command line says, with the crash handler of the program installed the
// same way (constructed during static initialisation). Every problem report it runs is counted in
// "<program>_calls.log" beside it, so that a test sees how many reports were made.
#include <windows.h>
#include <stdexcept>
#include <stdio.h>
#include <string.h>

#include "crash/CrashHandler.h"

CrashHandler crashHandler;

namespace {

const wchar_t* mode = L"";
volatile int zero = 0;
volatile LONG secondStarted = 0;
// Names that worker threads put where the thread name is read from.
char workerName[] = "usage worker";
// Set when the idle worker has named itself, and when the user-interface thread is in its loop.
HANDLE idleNamed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE interfaceRunning = CreateEventW(nullptr, TRUE, FALSE, nullptr);
const DWORD START_BOUND_MS = 10000;

void AppendCallLine(const char* text)
{
    wchar_t path[MAX_PATH + 32];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[length] = 0;
    wchar_t* dot = wcsrchr(path, L'.');
    if (dot)
        *dot = 0;
    wcscat(path, L"_calls.log");
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

__attribute__((noinline)) void ReadFromBadAddress()
{
    volatile int* bad = reinterpret_cast<volatile int*>(0x10);
    printf("%d\n", *bad);
}

__attribute__((noinline)) void WriteToBadAddress()
{
    volatile int* bad = reinterpret_cast<volatile int*>(0x20);
    *bad = 1;
}

__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[256];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

DWORD WINAPI CrashingWorker(void*)
{
    // A worker that names itself the way the report reads thread names.
    reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ArbitraryUserPointer = workerName;
    // Fails once the user-interface thread is at its work (the report then stops it meanwhile).
    WaitForSingleObject(interfaceRunning, START_BOUND_MS);
    WriteToBadAddress();
    return 0;
}

DWORD WINAPI IdleWorker(void* pointer)
{
    // A pointer that leads nowhere: reading the name must not fault.
    reinterpret_cast<NT_TIB*>(NtCurrentTeb())->ArbitraryUserPointer = pointer;
    SetEvent(idleNamed);
    Sleep(INFINITE);
    return 0;
}

DWORD WINAPI SecondCrash(void*)
{
    InterlockedExchange(&secondStarted, 1);
    ReadFromBadAddress();
    return 0;
}

// Runs in place of the problem report dialog; logs the paths it is given, in UTF-8, so that every
// letter of a path reaches the test.
int CountingProblemReport(CrashHandler&, const wchar_t* dumpPath, const wchar_t* textPath)
{
    wchar_t wide[2 * REPORT_PATH_LENGTH + 32];
    _snwprintf(wide, sizeof(wide) / sizeof(wide[0]) - 1, L"report %s|%s\r\n", dumpPath, textPath);
    wide[sizeof(wide) / sizeof(wide[0]) - 1] = 0;
    char line[3 * (2 * REPORT_PATH_LENGTH + 32)];
    if (!WideCharToMultiByte(CP_UTF8, 0, wide, -1, line, sizeof(line), nullptr, nullptr))
        strcpy(line, "report ?\r\n");
    AppendCallLine(line);
    if (wcscmp(mode, L"nested") == 0)
        WriteToBadAddress();
    if (wcscmp(mode, L"second") == 0) {
        // Another thread fails while this report is still open.
        HANDLE thread = CreateThread(nullptr, 0, SecondCrash, nullptr, 0, nullptr);
        while (!secondStarted)
            Sleep(10);
        Sleep(500);
        if (thread)
            CloseHandle(thread);
    }
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    mode = argv[1];
    crashHandler.SetProblemReport(CountingProblemReport);
    CreateThread(nullptr, 0, IdleWorker, reinterpret_cast<void*>(0xDEAD0000), 0, nullptr);
    WaitForSingleObject(idleNamed, START_BOUND_MS);
    if (wcscmp(mode, L"read") == 0 || wcscmp(mode, L"nested") == 0 || wcscmp(mode, L"second") == 0) {
        ReadFromBadAddress();
    } else if (wcscmp(mode, L"write") == 0) {
        WriteToBadAddress();
    } else if (wcscmp(mode, L"divide") == 0) {
        printf("%d\n", 10 / zero);
    } else if (wcscmp(mode, L"overflow") == 0) {
        printf("%d\n", Recurse(0));
    } else if (wcscmp(mode, L"throw") == 0) {
        throw std::runtime_error("nobody catches this");
    } else if (wcscmp(mode, L"heap") == 0) {
        // Blocks of the process heap overwritten past their ends, then a fault: the report must
        // not need the damaged heap.
        HANDLE heap = GetProcessHeap();
        char* blocks[16];
        for (char*& block : blocks)
            block = static_cast<char*>(HeapAlloc(heap, 0, 64));
        for (int i = 0; i < 16; i += 2)
            HeapFree(heap, 0, blocks[i]);
        memset(blocks[1], 0x41, 64 * 6);
        ReadFromBadAddress();
    } else if (wcscmp(mode, L"raise") == 0) {
        ULONG_PTR arguments[2] = {0x11, 0x22};
        RaiseException(0xE0001234, 0, 2, arguments);
    } else if (wcscmp(mode, L"worker") == 0 || wcscmp(mode, L"concurrent") == 0) {
        CreateThread(nullptr, 0, CrashingWorker, nullptr, 0, nullptr);
        if (wcscmp(mode, L"concurrent") == 0)
            CreateThread(nullptr, 0, CrashingWorker, nullptr, 0, nullptr);
        // The user-interface thread goes on with its work meanwhile.
        SetEvent(interfaceRunning);
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(5);
        }
    } else {
        return 3;
    }
    return 0;
}
