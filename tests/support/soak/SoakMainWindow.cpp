// The main window in this process against the Mobile Broadband stand-in, driven for a long time:
// 10,000 refreshes, then 200 connect and disconnect cycles through the connection button. Before
// and after each phase it prints what the process holds (GDI objects, USER objects, kernel
// handles, the working set, the stand-in's live objects and advised sinks) and ends with 1 when
// anything grew past its allowed drift, 0 otherwise.
#include "app/MainDialog.h"
#include "support/GdiObjectCount.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

// What may grow over a phase: nothing that the program makes and must release, a few handles
// the system keeps for its own (thread pools, caches) and a little memory the heap keeps.
const long ALLOWED_HANDLE_DRIFT = 16;
const SIZE_T ALLOWED_WORKING_SET_DRIFT = 4 * 1024 * 1024;
const int REFRESHES = 10000;
const int CYCLES = 200;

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
    for (ULONG_PTR value = 4; value < 0x10000; value += 4)
    {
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
                static_cast<unsigned long>(before.workingSet / 1024), static_cast<unsigned long>(after.workingSet / 1024),
                static_cast<unsigned long>(ALLOWED_WORKING_SET_DRIFT / 1024));
    std::printf("  stand-in objects %8ld -> %8ld\n", before.liveObjects, after.liveObjects);
    std::printf("  stand-in sinks   %8ld -> %8ld\n", before.sinks, after.sinks);
    int flat = after.gdiObjects <= before.gdiObjects && after.userObjects <= before.userObjects &&
               after.windows <= before.windows &&
               static_cast<long>(after.handles) - static_cast<long>(before.handles) <= ALLOWED_HANDLE_DRIFT &&
               (after.workingSet <= before.workingSet || after.workingSet - before.workingSet <= ALLOWED_WORKING_SET_DRIFT) &&
               after.liveObjects <= before.liveObjects && after.sinks <= before.sinks;
    std::printf("  %s\n", flat ? "flat" : "GREW");
    return flat;
}

ULONGLONG clickTime = 0;
// Every click comes two seconds after the last one, past the button's once-a-second guard.
ULONGLONG NextClickTime() { return clickTime += 2000; }

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int wmain()
{
    testsupport::ScenarioFile scenario(L"soak");
    const wchar_t modem[] = L"Modem1";
    scenario.Set(modem, L"Manufacturer", L"QUALCOMM INCORPORATED");
    scenario.Set(modem, L"Provider", L"Veromark Mobile");
    scenario.Set(modem, L"RegisterState", 3);
    scenario.Set(modem, L"IccId", L"8949");
    scenario.Set(modem, L"Imsi", L"262");
    scenario.Set(modem, L"ConnectDelayMs", 20);
    scenario.Set(modem, L"DisconnectDelayMs", 20);
    scenario.Set(modem, L"ActivationState", 3);
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(L"<Name>!!##MBIMModemProvisionedContextInternetProfile##8949</Name>", L"262"));

    HMODULE product = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!product)
    {
        std::printf("cannot open the program's resources\n");
        return 2;
    }
    int flat = 1;
    {
        MainDialog dialog;
        dialog.SetClickClock(NextClickTime);
        if (!dialog.CreateModeless(product, IDD_MAIN, 0, nullptr) || !dialog.Controller().SelectedDevice())
        {
            std::printf("the main window did not start with the stand-in's modem\n");
            return 2;
        }
        HWND window = dialog.Window();
        dialog.Refresh();
        Pump();

        Holdings before = Measure();
        for (int i = 0; i < REFRESHES; ++i)
        {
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
        for (int cycle = 0; cycle < CYCLES; ++cycle)
        {
            click();
            if (!testsupport::WaitUntil([&] { return dialog.ShownConnectionState() == 1; }, 5000, 5))
                break;
            click();
            if (!testsupport::WaitUntil([&] { return dialog.ShownConnectionState() == 3; }, 5000, 5))
                break;
            ++completed;
        }
        testsupport::WaitUntil([] { return false; }, 500, 10);
        std::printf("connect and disconnect cycles completed: %d of %d\n", completed, CYCLES);
        flat &= completed == CYCLES;
        flat &= Report("200 connect and disconnect cycles", before, Measure());

        dialog.Close(0);
    }
    Pump();
    Holdings closed = Measure();
    std::printf("after closing: stand-in objects %ld, sinks %ld\n", closed.liveObjects, closed.sinks);
    flat &= closed.liveObjects == 0 && closed.sinks == 0;
    FreeLibrary(product);
    std::printf("%s\n", flat ? "soak: flat" : "soak: something grew");
    return flat ? 0 : 1;
}
