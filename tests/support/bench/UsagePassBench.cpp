// The usage counter against the simulated modem: the time of one polling pass (the ports listed,
// the AT port opened, its exchanges, closed) against the goal of at most 50 ms median, beside the
// time the line itself needs for the bytes the pass wrote and read at 115,200 bit/s (10 bits a
// byte, counted where the executable calls ReadFile and WriteFile), with its CPU time; then the
// worker thread's CPU time while it waits between passes. A silent modem still takes up to three
// reads of 500 ms and three writes of 100 ms.
// Usage: bench_usage_pass [passes] [idle seconds]
#include <windows.h>

#include "app/ModemController.h"
#include "app/UsageCounterWorker.h"
#include "core/SettingsStore.h"
#include "serial/SerialPort.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// Posts go nowhere: no window is created.
class NoWindows : public UsageMessageTargets
{
public:
    HWND MainWindow() const override { return nullptr; }
    HWND StatusWindow() const override { return nullptr; }
    HWND DataLimitWindow() const override { return nullptr; }
};

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
}

ULONGLONG ThreadCpu100ns(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return 0;
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return k.QuadPart + u.QuadPart;
}

// The bytes moved through ReadFile and WriteFile of this executable while `counting` is set:
// during a pass only the port's reads and writes call them.
typedef BOOL(WINAPI* ReadFileFunction)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
ReadFileFunction systemReadFile = nullptr;
WriteFileFunction systemWriteFile = nullptr;
int counting = 0;
ULONGLONG bytesRead = 0;
ULONGLONG bytesWritten = 0;

BOOL WINAPI CountingReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    BOOL ok = systemReadFile(file, buffer, count, done, overlapped);
    if (ok && done && counting)
        bytesRead += *done;
    return ok;
}

BOOL WINAPI CountingWriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped)
{
    BOOL ok = systemWriteFile(file, buffer, count, done, overlapped);
    if (ok && done && counting)
        bytesWritten += *done;
    return ok;
}

// Points this executable's import of `name` from kernel32 at `replacement`, and gives the
// system's function it pointed at (not the function's name here, which may be a stub that jumps
// through the import); 1 when it was found.
int RedirectKernelImport(const char* name, ULONG_PTR replacement, ULONG_PTR* system)
{
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const IMAGE_NT_HEADERS* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return 0;
    for (const IMAGE_IMPORT_DESCRIPTOR* library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0)
            continue;
        DWORD namesAt = library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk;
        const IMAGE_THUNK_DATA* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + namesAt);
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME* import = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base +
                                                                                               names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(import->Name), name) != 0)
                continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &protection))
                return 0;
            *system = slots->u1.Function;
            slots->u1.Function = replacement;
            VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), protection, &protection);
            return 1;
        }
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int passes = argc > 1 ? _wtoi(argv[1]) : 5;
    int idleSeconds = argc > 2 ? _wtoi(argv[2]) : 10;
    if (passes < 1)
        passes = 1;

    // A settings key of the benchmark's own with no period saved: no period handling.
    const wchar_t* keyPath = L"Software\\VeromarkBench\\UsagePass";
    SettingsStore settings;
    settings.Open(HKEY_CURRENT_USER, keyPath);
    ModemController controller;
    DataLimitValues limits = {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB};
    NoWindows targets;
    UsageCounterWorker worker(controller, limits, settings, targets);

    ULONG_PTR readFile = 0, writeFile = 0;
    int counted = RedirectKernelImport("ReadFile", reinterpret_cast<ULONG_PTR>(&CountingReadFile), &readFile) &&
                  RedirectKernelImport("WriteFile", reinterpret_cast<ULONG_PTR>(&CountingWriteFile), &writeFile);
    systemReadFile = reinterpret_cast<ReadFileFunction>(readFile);
    systemWriteFile = reinterpret_cast<WriteFileFunction>(writeFile);
    SerialPort port;
    port.Initialize();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    std::vector<ULONGLONG> passBytes;
    for (int i = 0; i < passes; ++i) {
        LARGE_INTEGER start, end;
        ULONGLONG cpuBefore = ThreadCpu100ns(GetCurrentThread());
        bytesRead = bytesWritten = 0;
        counting = 1;
        QueryPerformanceCounter(&start);
        worker.RunPass(port);
        QueryPerformanceCounter(&end);
        counting = 0;
        times.push_back(Milliseconds(start, end));
        cpuTimes.push_back((ThreadCpu100ns(GetCurrentThread()) - cpuBefore) / 10000.0);
        passBytes.push_back(bytesWritten + bytesRead);
    }
    port.Reset();
    ULONGLONG upload = 0, download = 0;
    controller.GetCounters(&upload, &download);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("polling pass: median %.0f ms, max %.0f ms over %d passes (goal: at most 50 ms median); counters "
                "read: upload %llu, download %llu\n",
                sorted[sorted.size() / 2], sorted.back(), passes, upload, download);
    // What the line itself needs: 10 bits a byte (start, 8 data, stop) at the port's 115,200 bit/s.
    std::sort(passBytes.begin(), passBytes.end());
    ULONGLONG bytes = passBytes[passBytes.size() / 2];
    if (counted)
        std::printf("polling pass on the line: %llu bytes written and read (median), %.1f ms at 115,200 bit/s\n", bytes,
                    bytes * 10 * 1000.0 / 115200);
    else
        std::printf("polling pass on the line: the bytes could not be counted\n");
    // What each pass takes of the idle budget: the program makes one a minute.
    std::sort(cpuTimes.begin(), cpuTimes.end());
    std::printf("polling pass CPU time: median %.1f ms, max %.1f ms\n", cpuTimes[cpuTimes.size() / 2], cpuTimes.back());

    // The worker as the program runs it: the first pass at once, then the wait.
    controller.SetWorkerRoutine(&UsageCounterWorker::Routine, &worker);
    controller.StartWorker();
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, controller.WorkerThreadId());
    Sleep(static_cast<DWORD>(sorted.back()) + 1000);
    ULONGLONG before = ThreadCpu100ns(thread);
    Sleep(static_cast<DWORD>(idleSeconds) * 1000);
    ULONGLONG after = ThreadCpu100ns(thread);
    std::printf("worker idle between passes: %.3f ms CPU over %d s\n", (after - before) / 10000.0, idleSeconds);

    LARGE_INTEGER stopStart, stopEnd;
    QueryPerformanceCounter(&stopStart);
    controller.StopWorker(0);
    QueryPerformanceCounter(&stopEnd);
    std::printf("worker stop from its wait: %.0f ms\n", Milliseconds(stopStart, stopEnd));
    if (thread)
        CloseHandle(thread);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeromarkBench");
    return download > 0 || upload > 0 ? 0 : 1;
}
