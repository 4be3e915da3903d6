#include <windows.h>

#include "app/MainDialog.h"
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
    SingleInstance instanceClaim;
    if (!instanceClaim.Claim())
    {
        HWND running = SingleInstance::FindMainWindow(RUNNING_WINDOW_WAIT_MS);
        if (running)
            SingleInstance::BringToFront(running);
        return 0;
    }
    int result = static_cast<int>(mainDialog.RunModal(instance, IDD_MAIN, 0, nullptr));
    WritePhaseMarks();
    return result;
}
