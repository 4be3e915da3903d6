#include <windows.h>

#include "app/MainDialog.h"
#include "crash/CrashHandler.h"
#include "platform/PhaseMarks.h"

// Built first, in this order, so that the crash handler is in place before any window exists.
CrashHandler crashHandler;
// The one main window; every other application object lives inside it.
MainDialog mainDialog;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    MarkPhase("process-start-to-winmain");
    int result = static_cast<int>(mainDialog.RunModal(instance, IDD_MAIN, 0, nullptr));
    WritePhaseMarks();
    return result;
}
