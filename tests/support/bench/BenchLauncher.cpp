// Starts several programs in turn, round after round, and prints for each the median of the time
// to its first complete paint and of its peak working set, with the spread and the ratios to the
// others. The first round warms the caches up and is left out. A program that writes phase marks
// (the environment variable VEROMARK_PHASE_FILE names the file) gets its phases printed too.
// Usage:
//   bench_launcher [--phases] <rounds> <name>=<program.exe> ...   (the first one is compared)
//   bench_launcher --idle <seconds> <program.exe>                 (CPU time while left alone)
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Phase
{
    std::string name;
    double endMs;  // since the process was started
};

struct Sample
{
    double firstPaintMs;
    double peakWorkingSetKb;
    int threads;  // when the peak was read
    std::vector<Phase> phases;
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

BOOL CALLBACK FindUnpainted(HWND window, LPARAM context)
{
    if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE)) {
        *reinterpret_cast<int*>(context) = 1;
        return FALSE;
    }
    return TRUE;
}

// Whether the window or a visible child still waits to be painted.
int HasUnpaintedPart(HWND window)
{
    if (GetUpdateRect(window, nullptr, FALSE))
        return 1;
    int unpainted = 0;
    EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return unpainted;
}

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Milliseconds(LONGLONG from, LONGLONG to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (to - from) * 1000.0 / frequency.QuadPart;
}

std::wstring PhaseFile()
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"veromark-bench-phases.txt";
}

// Lines "<name> <performance counter>" as the program wrote them, as times since `start`.
std::vector<Phase> ReadPhases(const std::wstring& file, LONGLONG start)
{
    std::vector<Phase> phases;
    FILE* in = _wfopen(file.c_str(), L"r");
    if (!in)
        return phases;
    char name[64];
    long long counter = 0;
    while (std::fscanf(in, "%63s %lld", name, &counter) == 2)
        phases.push_back(Phase{name, Milliseconds(start, counter)});
    std::fclose(in);
    return phases;
}

struct Started
{
    PROCESS_INFORMATION process;
    HWND window;
    LONGLONG start;
    LONGLONG painted;
};

// Starts the program and waits for the first complete paint of its window: visible, and after a
// sent message has made the round trip (the program is in its message loop) neither the window
// nor any visible child has anything left to paint. Waiting for input idle alone is not enough:
// under Wine it can return before the painting is done.
bool StartAndWaitForPaint(const wchar_t* exe, Started& started)
{
    std::vector<wchar_t> commandLine(wcslen(exe) + 3);
    swprintf(commandLine.data(), commandLine.size(), L"\"%ls\"", exe);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    started.process = PROCESS_INFORMATION();
    started.window = nullptr;
    started.start = Now();
    if (!CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started.process)) {
        std::fwprintf(stderr, L"cannot start %ls (%lu)\n", exe, GetLastError());
        return false;
    }
    for (int attempt = 0; attempt < 200000; ++attempt) {
        if (!started.window)
            started.window = VisibleWindowOf(started.process.dwProcessId);
        if (started.window) {
            DWORD_PTR ignored = 0;
            if (SendMessageTimeoutW(started.window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) &&
                !HasUnpaintedPart(started.window)) {
                started.painted = Now();
                return true;
            }
        }
        if (WaitForSingleObject(started.process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        if (Milliseconds(started.start, Now()) > 20000)
            break;
        Sleep(0);
    }
    std::fwprintf(stderr, L"%ls showed no painted window\n", exe);
    return false;
}

void Close(Started& started)
{
    if (started.window)
        PostMessageW(started.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(started.process.hProcess, 15000) != WAIT_OBJECT_0)
        TerminateProcess(started.process.hProcess, 1);
    CloseHandle(started.process.hThread);
    CloseHandle(started.process.hProcess);
}

int ThreadCount(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            ++count;
    CloseHandle(snapshot);
    return count;
}

DWORD WINAPI WaitForRelease(void* release)
{
    WaitForSingleObject(static_cast<HANDLE>(release), INFINITE);
    return 0;
}

PROCESS_MEMORY_COUNTERS MemoryOf(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(process, &counters, sizeof(counters));
    return counters;
}

// What one more started thread adds to a process's working set here: a waiting thread's stack
// holds a few pages on Windows, while a platform that fills the stack on start pays for all of it.
double StartedThreadCostKb()
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!release)
        return 0;
    SIZE_T before = MemoryOf(GetCurrentProcess()).WorkingSetSize;
    HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, release, 0, nullptr);
    Sleep(200);
    SIZE_T after = MemoryOf(GetCurrentProcess()).WorkingSetSize;
    SetEvent(release);
    if (thread) {
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
    }
    CloseHandle(release);
    return thread ? (static_cast<double>(after) - static_cast<double>(before)) / 1024.0 : 0;
}

bool Measure(const wchar_t* exe, Sample& sample)
{
    std::wstring phaseFile = PhaseFile();
    DeleteFileW(phaseFile.c_str());
    SetEnvironmentVariableW(L"VEROMARK_PHASE_FILE", phaseFile.c_str());
    Started started;
    bool painted = StartAndWaitForPaint(exe, started);
    sample.firstPaintMs = painted ? Milliseconds(started.start, started.painted) : 0;
    // Let the start-up work that follows the first paint finish before reading the peak.
    Sleep(1000);
    sample.peakWorkingSetKb = MemoryOf(started.process.hProcess).PeakWorkingSetSize / 1024.0;
    sample.threads = ThreadCount(started.process.dwProcessId);
    Close(started);
    // The program writes its marks as it ends.
    sample.phases = ReadPhases(phaseFile, started.start);
    if (painted)
        sample.phases.push_back(Phase{"show-and-paint", sample.firstPaintMs});
    DeleteFileW(phaseFile.c_str());
    return painted;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Program
{
    std::wstring name;
    std::wstring exe;
    std::vector<double> paint;
    std::vector<double> memory;
    std::vector<Sample> samples;
};

void PrintSpread(const wchar_t* what, const std::vector<double>& values, const wchar_t* unit, const wchar_t* name)
{
    std::wprintf(L"  %-10ls %-12ls median %8.1f %ls  (min %.1f, max %.1f, %u runs)\n", name, what, Median(values), unit,
                 *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                 static_cast<unsigned>(values.size()));
}

// Median duration of each phase of the first program: from the mark before it to its own mark.
void PrintPhases(const Program& program)
{
    if (program.samples.empty() || program.samples[0].phases.size() < 2)
        return;
    std::wprintf(
        L"phases of %ls (median of %u runs, ms; each from the mark before, the first from the process start)\n",
        program.name.c_str(), static_cast<unsigned>(program.samples.size()));
    const std::vector<Phase>& names = program.samples[0].phases;
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<double> durations;
        for (const Sample& sample : program.samples) {
            if (sample.phases.size() != names.size())
                continue;
            double before = i == 0 ? 0 : sample.phases[i - 1].endMs;
            durations.push_back(sample.phases[i].endMs - before);
        }
        if (durations.empty())
            continue;
        std::wprintf(L"  %-22hs %7.1f  (min %.1f, max %.1f)\n", names[i].name.c_str(), Median(durations),
                     *std::min_element(durations.begin(), durations.end()),
                     *std::max_element(durations.begin(), durations.end()));
    }
}

double CpuMilliseconds(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return -1;
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return (k.QuadPart + u.QuadPart) / 10000.0;
}

// Leaves the program alone for `seconds` after its start-up and prints its CPU time over them as
// the system reports it. Wine reports no times for another process, so the line "idle: begin"
// (and "idle: end") lets a caller read the host's own figures at the same moments.
int MeasureIdle(int seconds, const wchar_t* exe)
{
    Started started;
    if (!StartAndWaitForPaint(exe, started))
        return 1;
    // What follows the first paint (the pages' first reads) is start-up, not idling.
    Sleep(3000);
    double before = CpuMilliseconds(started.process.hProcess);
    std::wprintf(L"idle: begin\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(seconds) * 1000);
    double after = CpuMilliseconds(started.process.hProcess);
    std::wprintf(L"idle: end\n");
    std::fflush(stdout);
    // Time for the caller to read its figures before the program ends.
    Sleep(1000);
    Close(started);
    std::wprintf(L"CPU time over %d s idle as the system reports it: %.0f ms\n", seconds, after - before);
    return before < 0 || after < 0 ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && std::wcscmp(argv[1], L"--idle") == 0)
        return MeasureIdle(_wtoi(argv[2]), argv[3]);
    int first = 1;
    bool phases = false;
    if (argc > 1 && std::wcscmp(argv[1], L"--phases") == 0) {
        phases = true;
        ++first;
    }
    if (argc - first < 3) {
        std::fwprintf(stderr, L"usage: bench_launcher [--phases] <rounds> <name>=<program.exe> ...\n"
                              L"       bench_launcher --idle <seconds> <program.exe>\n");
        return 2;
    }
    int rounds = _wtoi(argv[first]);
    std::vector<Program> programs;
    for (int i = first + 1; i < argc; ++i) {
        const wchar_t* equals = std::wcschr(argv[i], L'=');
        if (!equals)
            return 2;
        Program program;
        program.name.assign(argv[i], static_cast<size_t>(equals - argv[i]));
        program.exe = equals + 1;
        programs.push_back(program);
    }
    // Interleaved, so that a slow phase of the machine affects all alike; round 0 only warms up.
    for (int round = 0; round <= rounds; ++round) {
        for (Program& program : programs) {
            Sample sample;
            if (!Measure(program.exe.c_str(), sample))
                return 1;
            std::wprintf(L"%ls %d %-10ls first paint %7.1f ms, peak working set %8.0f KB\n",
                         round == 0 ? L"warm-up" : L"run", round, program.name.c_str(), sample.firstPaintMs,
                         sample.peakWorkingSetKb);
            if (round == 0)
                continue;
            program.paint.push_back(sample.firstPaintMs);
            program.memory.push_back(sample.peakWorkingSetKb);
            program.samples.push_back(sample);
        }
    }
    std::wprintf(L"first complete paint and peak working set:\n");
    for (const Program& program : programs) {
        PrintSpread(L"first paint", program.paint, L"ms", program.name.c_str());
        PrintSpread(L"peak memory", program.memory, L"KB", program.name.c_str());
    }
    const Program& compared = programs[0];
    for (size_t i = 1; i < programs.size(); ++i) {
        double paint = Median(programs[i].paint);
        double memory = Median(programs[i].memory);
        std::wprintf(L"ratio %ls / %ls: first paint %.2f, peak working set %.2f\n", compared.name.c_str(),
                     programs[i].name.c_str(), paint > 0 ? Median(compared.paint) / paint : 0.0,
                     memory > 0 ? Median(compared.memory) / memory : 0.0);
    }
    std::wprintf(L"goals: first paint <= 1.10 x reference, peak working set <= 1.30 x empty\n");
    std::wprintf(L"threads when the peak was read (started or not):");
    for (const Program& program : programs)
        std::wprintf(L" %ls %d", program.name.c_str(), program.samples.empty() ? 0 : program.samples.back().threads);
    std::wprintf(L"\none more started thread adds %.0f KB to a working set here\n", StartedThreadCostKb());
    if (phases)
        PrintPhases(compared);
    return 0;
}
