#include <windows.h>

#include "app/MainDialog.h"
#include "app/SimUnblock.h"
#include "app/SingleInstance.h"
#include "crash/CrashHandler.h"
#include "platform/PhaseMarks.h"

// Built first, in this order, so that the crash handler is in place before any window exists.
CrashHandler crashHandler;
// The one main window; every other application object lives inside it.
MainDialog mainDialog;

namespace {

// How long a second start waits for the first one's window while that one is still starting.
const DWORD RUNNING_WINDOW_WAIT_MS = 5000;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    MarkPhase("process-start-to-winmain");
    // The elevated copy that unblocks a SIM runs beside the program's window, not as a second
    // window of its own.
    WString unblockInterface;
    if (ParseUnblockSwitch(GetCommandLineW(), unblockInterface)) {
        StringLoader strings(instance, LANGUAGE_MODE_USER_DEFAULT);
        return RunSimUnblock(instance, unblockInterface, strings);
    }
    SingleInstance instanceClaim;
    if (!instanceClaim.Claim()) {
        HWND running = SingleInstance::FindMainWindow(RUNNING_WINDOW_WAIT_MS);
        if (running)
            SingleInstance::BringToFront(running);
        return 0;
    }
    int result = static_cast<int>(mainDialog.RunModal(instance, IDD_MAIN, 0, nullptr));
    WritePhaseMarks();
    return result;
}
