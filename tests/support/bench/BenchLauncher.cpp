// Starts the program and the empty baseline dialog in turn, several times each, and prints the
// medians of the time to first paint (the start until the new process first waits for input with
// its window shown, i.e. after its first paint) and of the peak working set, with their ratios.
// Usage: bench_launcher <runs> <program.exe> <baseline.exe>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

struct Sample
{
    double firstPaintMs;
    double peakWorkingSetKb;
};

struct Search
{
    DWORD processId;
    HWND window;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM context)
{
    Search* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOf(DWORD processId)
{
    Search search = {processId, nullptr};
    EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.window;
}

double MillisecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

bool Measure(const wchar_t* exe, Sample& sample)
{
    std::vector<wchar_t> commandLine(wcslen(exe) + 3);
    swprintf(commandLine.data(), commandLine.size(), L"\"%ls\"", exe);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls (%lu)\n", exe, GetLastError());
        return false;
    }
    // Idle with a visible window: the first paint has been handled.
    HWND window = nullptr;
    for (int attempt = 0; attempt < 2000 && !window; ++attempt) {
        WaitForInputIdle(process.hProcess, 100);
        window = VisibleWindowOf(process.dwProcessId);
        if (!window)
            Sleep(5);
    }
    if (window)
        WaitForInputIdle(process.hProcess, 10000);
    sample.firstPaintMs = MillisecondsSince(start);

    // Let the start-up work that follows the first paint finish before reading the peak.
    Sleep(1000);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters));
    sample.peakWorkingSetKb = counters.PeakWorkingSetSize / 1024.0;

    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return window != nullptr;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: bench_launcher <runs> <program.exe> <baseline.exe>\n");
        return 2;
    }
    int runs = _wtoi(argv[1]);
    const wchar_t* programs[2] = {argv[2], argv[3]};
    std::vector<double> paint[2];
    std::vector<double> memory[2];
    // Alternating, so that a slow phase of the machine affects both alike.
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            Sample sample;
            if (!Measure(programs[which], sample))
                return 1;
            paint[which].push_back(sample.firstPaintMs);
            memory[which].push_back(sample.peakWorkingSetKb);
            std::wprintf(L"run %d %-8ls first paint %7.1f ms, peak working set %8.0f KB\n", run + 1,
                         which == 0 ? L"program" : L"baseline", sample.firstPaintMs, sample.peakWorkingSetKb);
        }
    }
    double paintProgram = Median(paint[0]);
    double paintBaseline = Median(paint[1]);
    double memoryProgram = Median(memory[0]);
    double memoryBaseline = Median(memory[1]);
    std::wprintf(L"median first paint: program %.1f ms, baseline %.1f ms, ratio %.2f (goal <= 1.20)\n", paintProgram,
                 paintBaseline, paintBaseline > 0 ? paintProgram / paintBaseline : 0.0);
    std::wprintf(L"median peak working set: program %.0f KB, baseline %.0f KB, ratio %.2f (goal <= 1.30)\n",
                 memoryProgram, memoryBaseline, memoryBaseline > 0 ? memoryProgram / memoryBaseline : 0.0);
    return 0;
}
