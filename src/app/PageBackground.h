// The pages of the main window paint their background and their static controls with the main
// window's page brush while visual styles are active, so that they match the themed tab body.
#pragma once

#include <windows.h>

class SolidBrush;

// Answers WM_ERASEBKGND and WM_CTLCOLORSTATIC of `page` with `brush` (null without visual
// styles): 1 with the window procedure's result in `answer` when it did; 0 when the message goes
// on to the dialog's default handling.
int AnswerPageBackground(HWND page, SolidBrush* brush, UINT message, WPARAM wParam, INT_PTR* answer);
