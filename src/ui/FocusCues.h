// Whether a control shows its focus rectangle: only while the window shows keyboard cues. Where
// the system keeps no UI state of its own (WM_QUERYUISTATE answers 0 always), a control follows
// the WM_UPDATEUISTATE messages it is sent.
#pragma once

#include <windows.h>


// The focus cues' hidden flag after WM_UPDATEUISTATE with `wParam`, from `hidden` before it
// (UIS_INITIALIZE: as `systemState`, the control's WM_QUERYUISTATE answer after the change).
int FocusCuesHiddenAfter(int hidden, WPARAM wParam, LRESULT systemState);
