// The benchmark's baseline: an empty modal dialog of the main window's size, built with the
// product's toolchain, flags and manifest. Not part of the product or the tests.
#include <windows.h>

#include "resource.h"

namespace {

INT_PTR CALLBACK EmptyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
        EndDialog(window, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return static_cast<int>(DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, EmptyProcedure, 0));
}
