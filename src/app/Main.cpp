#include <windows.h>

#include "app/MainDialog.h"
#include "crash/CrashHandler.h"

// Built first, in this order, so that the crash handler is in place before any window exists.
CrashHandler crashHandler;
// The one main window; every other application object lives inside it.
MainDialog mainDialog;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return static_cast<int>(mainDialog.RunModal(instance, IDD_MAIN, 0, nullptr));
}
