// Keeps a top-level window where the user can reach its title bar and close box, however large the
// window grew at a high resolution.
#pragma once

#include <windows.h>

// Where a window of `window`'s size goes in the work area `work`: along each axis inside the work
// area when it fits; when it is wider, with its right edge (the close box) at the work area's
// right, when it is taller, with its top (the title bar) at the work area's top.
POINT FitWindowOrigin(const RECT& window, const RECT& work);
// Moves the window so for the work area of the monitor it is on (the nearest one).
void FitWindowToWorkArea(HWND window);
