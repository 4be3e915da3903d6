// The main window in this process against the Mobile Broadband stand-in and the simulated modem,
// driven for a long time: 10,000 refreshes; 200 connect and disconnect cycles through the
// connection button; 1,000 passes of the window's own usage counter worker against the modem
// with its data moving, the injected calendar stepping into the next month's period every 100
// passes (so the counters are reset through the period as well); then the fault tables of the AT
// port and of the service, paired, round after round, with counter resets during the faults.
// Before and after each phase it prints what the process holds (GDI objects, USER objects,
// kernel handles, the working set, the stand-in's live objects and advised sinks); it checks that
// the counters never went back except on a reset, that no reset was lost, that the settings kept
// their last good values and that the window closes cleanly; and it ends with 1 when anything
// grew past its allowed drift or a check failed, 0 otherwise.
#include "app/DataLimit.h"
#include "app/MainDialog.h"
#include "core/SettingNames.h"
#include "faults/FaultRound.h"
#include "support/GdiObjectCount.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/TestCalendar.h"
#include "support/WineApp.h"

#include <psapi.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// What may grow over a phase: nothing that the program makes and must release, a few handles
// the system keeps for its own (thread pools, caches) and a little memory the heap keeps.
const long ALLOWED_HANDLE_DRIFT = 16;
const SIZE_T ALLOWED_WORKING_SET_DRIFT = 4 * 1024 * 1024;
const int REFRESHES = 10000;
const int CYCLES = 200;
const int USAGE_PASSES = 1000;
const int PASSES_PER_MONTH = 100;

struct Holdings
{
    int gdiObjects;
    DWORD userObjects;
    int windows;
    DWORD handles;
    SIZE_T workingSet;
    LONG liveObjects;
    LONG sinks;
};

// Kernel handles of this process: GetProcessHandleCount answers 0 under Wine, so every handle
// value is asked whether it is one.
DWORD KernelHandleCount()
{
    DWORD count = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

BOOL CALLBACK CountChild(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(window, CountChild, count);  // every descendant once
    return TRUE;
}

// Windows of this thread with all their children (USER objects the platform does not count).
int WindowCount()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

Holdings Measure()
{
    Holdings now = {};
    now.gdiObjects = testsupport::GdiObjectCount();
    now.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    now.windows = WindowCount();
    now.handles = KernelHandleCount();
    PROCESS_MEMORY_COUNTERS memory = {sizeof(memory)};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)))
        now.workingSet = memory.WorkingSetSize;
    now.liveObjects = testsupport::StandInLiveObjects();
    now.sinks = testsupport::StandInAdvisedSinks();
    return now;
}

// Prints the two readings side by side; 0 when something grew past its drift.
int Report(const char* phase, const Holdings& before, const Holdings& after)
{
    std::printf("%s\n", phase);
    std::printf("  GDI objects      %8d -> %8d\n", before.gdiObjects, after.gdiObjects);
    std::printf("  USER objects     %8lu -> %8lu (the platform's count; Wine answers 0)\n",
                static_cast<unsigned long>(before.userObjects), static_cast<unsigned long>(after.userObjects));
    std::printf("  windows          %8d -> %8d\n", before.windows, after.windows);
    std::printf("  kernel handles   %8lu -> %8lu (allowed drift %ld)\n", static_cast<unsigned long>(before.handles),
                static_cast<unsigned long>(after.handles), ALLOWED_HANDLE_DRIFT);
    std::printf("  working set KB   %8lu -> %8lu (allowed drift %lu KB)\n",
                static_cast<unsigned long>(before.workingSet / 1024),
                static_cast<unsigned long>(after.workingSet / 1024),
                static_cast<unsigned long>(ALLOWED_WORKING_SET_DRIFT / 1024));
    std::printf("  stand-in objects %8ld -> %8ld\n", before.liveObjects, after.liveObjects);
    std::printf("  stand-in sinks   %8ld -> %8ld\n", before.sinks, after.sinks);
    int flat = after.gdiObjects <= before.gdiObjects && after.userObjects <= before.userObjects &&
               after.windows <= before.windows &&
               static_cast<long>(after.handles) - static_cast<long>(before.handles) <= ALLOWED_HANDLE_DRIFT &&
               (after.workingSet <= before.workingSet ||
                after.workingSet - before.workingSet <= ALLOWED_WORKING_SET_DRIFT) &&
               after.liveObjects <= before.liveObjects && after.sinks <= before.sinks;
    std::printf("  %s\n", flat ? "flat" : "GREW");
    return flat;
}

using faults::NextClickTime;
using faults::Pump;

// The settings under the program's key, by name (numbers and texts alike, as their bytes).
std::map<std::wstring, std::vector<BYTE>> StoredSettings()
{
    std::map<std::wstring, std::vector<BYTE>> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VeromarkNetwork\\Corvina", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        BYTE data[1024];
        DWORD size = sizeof(data);
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, data, &size) != ERROR_SUCCESS)
            break;
        values[name] = std::vector<BYTE>(data, data + size);
    }
    RegCloseKey(key);
    return values;
}

void WriteSetting(const wchar_t* name, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VeromarkNetwork\\Corvina", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

DWORD ReadSetting(const wchar_t* name)
{
    DWORD value = 0xFFFFFFFF, size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\VeromarkNetwork\\Corvina", name, RRF_RT_REG_DWORD, nullptr, &value,
                 &size);
    return value;
}

// This process's HKEY_CURRENT_USER is a key of the soak's own, so the user's settings stay as
// they were and the soak starts from known ones.
class PrivateUserKey
{
public:
    PrivateUserKey() : path(L"Software\\VeromarkSoak\\" + std::to_wstring(GetCurrentProcessId())), root(nullptr)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr);
        overridden = root && RegOverridePredefKey(HKEY_CURRENT_USER, root) == ERROR_SUCCESS;
    }
    ~PrivateUserKey()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (root)
            RegCloseKey(root);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\VeromarkSoak");
    }
    bool overridden;

private:
    std::wstring path;
    HKEY root;
};

}  // namespace

int wmain()
{
    PrivateUserKey user;
    if (!user.overridden) {
        std::printf("cannot give the soak a settings key of its own\n");
        return 2;
    }
    // A monthly limit of 5 GB from the 5th, its next reset due on 5 February 2026 of the soak's
    // own calendar.
    testsupport::calendarNow = testsupport::Date(2026, 1, 10, 12);
    WriteSetting(L"DataLimitType", LIMIT_MONTHLY);
    WriteSetting(L"DataLimitResetDate", 5);
    WriteSetting(L"DataLimit", 5);
    WriteSetting(L"DataLimitUnit", LIMIT_UNIT_GB);
    WriteSetting(L"DataLimitLastTick", MonthKey(testsupport::Date(2026, 2, 1)));

    testsupport::ScenarioFile scenario(L"soak");
    faults::WriteModem(scenario);
    // 150 MB sent and 2 GB received so far, and data moving all the time.
    testsupport::SimulatedModem modem;
    if (!modem.Start(150000000ULL, 2100000000ULL) || !modem.SetTransfer(100, 5000)) {
        std::printf("the simulated modem did not start\n");
        return 2;
    }

    HMODULE product = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!product) {
        std::printf("cannot open the program's resources\n");
        return 2;
    }
    int flat = 1;
    {
        MainDialog dialog;
        dialog.SetClickClock(NextClickTime);
        dialog.SetCalendar(testsupport::SetCalendar);
        if (!dialog.CreateModeless(product, IDD_MAIN, 0, nullptr) || !dialog.Controller().SelectedDevice()) {
            std::printf("the main window did not start with the stand-in's modem\n");
            return 2;
        }
        HWND window = dialog.Window();
        // Every signal and connection picture shown once first: each is loaded at its first
        // showing and kept for the window's life, which is not growth.
        for (ULONG state = 0; state <= 4; ++state)
            for (ULONG signal = 0; signal <= 31; ++signal)
                dialog.ShowPictures(1, signal, state);
        dialog.ShowPictures(0, 0, 0);
        dialog.Refresh();
        Pump();
        // Made before the first reading: its answering thread stays to the end.
        faults::FaultRun run(dialog, scenario, modem);
        if (!run.Begin())
            return 2;
        // The system loads what its message boxes need at the first one and keeps it: one of each
        // icon the program's messages use first, answered as the program's are.
        MessageBoxW(window, L"soak", L"Veromark 4G Utility", MB_ICONEXCLAMATION);
        MessageBoxW(window, L"soak", L"Veromark 4G Utility", MB_ICONINFORMATION);
        Pump();

        Holdings before = Measure();
        for (int i = 0; i < REFRESHES; ++i) {
            dialog.Refresh();
            if (i % 100 == 0)
                Pump();
        }
        Pump();
        flat &= Report("10,000 refreshes", before, Measure());

        before = Measure();
        int completed = 0;
        auto click = [&] {
            SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CONNECTION_BUTTON, STN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_CONNECTION_BUTTON)));
        };
        for (int cycle = 0; cycle < CYCLES; ++cycle) {
            click();
            if (!testsupport::WaitUntil([&] { return dialog.ShownConnectionState() == 1; }, 5000, 5))
                break;
            click();
            if (!testsupport::WaitUntil([&] { return dialog.ShownConnectionState() == 3; }, 5000, 5))
                break;
            ++completed;
        }
        // What the last cycle still had to tell is told and handled before the count: once the
        // stand-in's watch has looked at the file after a write here, nothing it would post is to
        // come.
        scenario.Set(L"Service", L"Note", L"cycles done");
        scenario.WaitForTheWatch(5000);
        Pump();
        std::printf("connect and disconnect cycles completed: %d of %d\n", completed, CYCLES);
        flat &= completed == CYCLES;
        flat &= Report("200 connect and disconnect cycles", before, Measure());

        // The window's own worker, woken as the Data limit page wakes it, against the modem whose
        // counters keep growing; every 100 passes the calendar reaches the next month's reset day.
        before = Measure();
        size_t problemsBefore = run.Problems().size();
        int resets = 0;
        for (int i = 0; i < USAGE_PASSES; ++i) {
            bool monthStep = i > 0 && i % PASSES_PER_MONTH == 0;
            DWORD expectedTick = 0;
            if (monthStep) {
                SYSTEMTIME& now = testsupport::calendarNow;
                now = now.wMonth == 12 ? testsupport::Date(now.wYear + 1, 1, 5, 12)
                                       : testsupport::Date(now.wYear, now.wMonth + 1, 5, 12);
                expectedTick = MonthKey(now) + 1;
            }
            if (!run.WorkerPass("usage pass", monthStep))
                break;
            if (monthStep) {
                ++resets;
                if (ReadSetting(L"DataLimitLastTick") != expectedTick)
                    run.Problem("the next period's month was not stored on the reset day");
            }
        }
        std::printf("usage counter passes: %d (%d of them on a reset day), %d problems\n", run.Passes(), resets,
                    static_cast<int>(run.Problems().size() - problemsBefore));
        flat &= run.Problems().size() == problemsBefore;
        flat &= Report("1,000 usage counter passes", before, Measure());

        // Both fault tables, each row of the one beside each row of the other once.
        size_t serviceRows = faults::ServiceFaults().size();
        size_t modemRows = faults::ModemFaults().size();
        size_t pairs = serviceRows;
        while (pairs % modemRows != 0)
            pairs += serviceRows;
        std::map<std::wstring, std::vector<BYTE>> settingsBefore = StoredSettings();
        int boxesBefore = run.MessageBoxes();
        problemsBefore = run.Problems().size();
        int passesBefore = run.Passes();
        before = Measure();
        // Round after round of the service's table, each round with the modem's table moved on,
        // until every pair has run; what the process holds after each round.
        for (size_t first = 0; first < pairs; first += serviceRows) {
            run.RunRows(first, serviceRows);
            Pump();
            Holdings now = Measure();
            std::printf("  after round %d: GDI %d, windows %d, handles %lu, working set %lu KB, stand-in objects %ld, "
                        "sinks %ld, problems %d\n",
                        static_cast<int>(first / serviceRows + 1), now.gdiObjects, now.windows,
                        static_cast<unsigned long>(now.handles), static_cast<unsigned long>(now.workingSet / 1024),
                        now.liveObjects, now.sinks, static_cast<int>(run.Problems().size() - problemsBefore));
            std::fflush(stdout);
        }
        Holdings after = Measure();
        bool settingsKept = StoredSettings() == settingsBefore;
        std::printf("fault rows: %d (%d service faults beside %d modem faults), %d worker passes, %d messages "
                    "answered, %d problems; settings %s\n",
                    static_cast<int>(pairs), static_cast<int>(serviceRows), static_cast<int>(modemRows),
                    run.Passes() - passesBefore, run.MessageBoxes() - boxesBefore,
                    static_cast<int>(run.Problems().size() - problemsBefore), settingsKept ? "kept" : "CHANGED");
        flat &= run.Problems().size() == problemsBefore && settingsKept;
        flat &= Report("fault tables", before, after);

        ULONGLONG closeStart = GetTickCount64();
        dialog.Close(0);
        std::printf("closing took %llu ms\n", static_cast<unsigned long long>(GetTickCount64() - closeStart));
    }
    Pump();
    Holdings closed = Measure();
    std::printf("after closing: stand-in objects %ld, sinks %ld\n", closed.liveObjects, closed.sinks);
    flat &= closed.liveObjects == 0 && closed.sinks == 0;
    FreeLibrary(product);
    std::printf("%s\n", flat ? "soak: flat" : "soak: something grew or a check failed");
    return flat ? 0 : 1;
}
