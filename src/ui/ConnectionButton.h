// A picture static of a dialog (SS_ICON | SS_NOTIFY) that behaves as a push button does: it takes
// the focus on a click and by Tab, Space (on release) and Return press it, it draws a focus
// rectangle while it has the focus and the window shows keyboard cues, and while it is not
// available it is disabled, so that Tab passes it over. A press tells the parent as a click does:
// WM_COMMAND with the control's id and STN_CLICKED.
#pragma once

#include <windows.h>

#include "ui/FocusCues.h"
#include "ui/WindowSubclass.h"

const DWORD SUBCLASS_TAG_CONNECTION_BUTTON = 0x636F6E62;  // "conb"

class ConnectionButton
{
public:
    ConnectionButton();
    ConnectionButton(const ConnectionButton&) = delete;
    ConnectionButton& operator=(const ConnectionButton&) = delete;
    ~ConnectionButton();

    void Attach(HWND control);
    void Detach();
    HWND Window() const { return window; }

    // Enables or disables the control. A control that had the focus hands it on to the next one
    // of the dialog, and takes it back when it is available again while the focus is still there.
    void SetAvailable(int available);
    int IsAvailable() const;
    // The screen point lies on the control (visible, enabled or not).
    int IsUnder(POINT screenPoint) const;
    // The focus rectangle is drawn now: focus on the control, keyboard cues shown.
    int ShowsFocusMark() const;

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    int Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void Paint();
    void Press();

    TaggedSubclass<SUBCLASS_TAG_CONNECTION_BUTTON> subclass;
    HWND window;
    int spaceDown;       // Space went down on the control; its release presses
    HWND focusHandedTo;  // where the focus went when the control became unavailable
    int cuesHidden;      // UISF_HIDEFOCUS as WM_UPDATEUISTATE last set it
};
