// The running program's tabs and pages, reached from a test process with window messages.
#pragma once

#include <windows.h>

namespace testsupport {

// Switches the main window's tab control to tab `index` with the arrow keys, as a user would;
// true when that tab is selected afterwards.
bool SelectProductTab(HWND mainWindow, int index);
// The page shown now (a child dialog of the main window) that holds a control with `id`, or null.
HWND FindPageWith(HWND mainWindow, int id, DWORD timeoutMs = 5000);
// Control `id` of the page (shown or not) that holds a control `pageControl`, or null.
HWND PageControl(HWND mainWindow, int pageControl, int id);

}  // namespace testsupport
