// The usage counter against the simulated modem: the time of one polling pass (the ports listed,
// the AT port opened, the three exchanges, closed), set against the bound of three reads of
// 500 ms and the writes of 100 ms, with its CPU time; then the worker thread's CPU time while it
// waits between passes.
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

    SerialPort port;
    port.Initialize();
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int i = 0; i < passes; ++i)
    {
        LARGE_INTEGER start, end;
        ULONGLONG cpuBefore = ThreadCpu100ns(GetCurrentThread());
        QueryPerformanceCounter(&start);
        worker.RunPass(port);
        QueryPerformanceCounter(&end);
        times.push_back(Milliseconds(start, end));
        cpuTimes.push_back((ThreadCpu100ns(GetCurrentThread()) - cpuBefore) / 10000.0);
    }
    port.Reset();
    ULONGLONG upload = 0, download = 0;
    controller.GetCounters(&upload, &download);
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const double BOUND_MS = 3 * 500 + 3 * 100;
    std::printf("polling pass: median %.0f ms, max %.0f ms over %d passes (bound: 3 reads of 500 ms + 3 writes of "
                "100 ms = %.0f ms); counters read: upload %llu, download %llu\n",
                sorted[sorted.size() / 2], sorted.back(), passes, BOUND_MS, upload, download);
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
