// The user's keyboard (and one mouse click) on a program's window from outside: keys through
// SendInput to the foreground window, the focus read with GetGUIThreadInfo.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Makes `window` the foreground window; true once it is, and once the X display has mapped it and
// given it the keyboard and the program has been told (see Keyboard.cpp): keys sent before that
// may lose their Shift or Ctrl.
bool BringToFront(HWND window);
// The window with the keyboard focus in the thread of `window`, or null.
HWND FocusOf(HWND window);
// Waits until the focus of `window`'s thread is on `expected`.
bool WaitForFocus(HWND window, HWND expected, DWORD timeoutMs = 3000);
// Waits until the focus of `window`'s thread is on another window than `before`; the new one.
HWND WaitForFocusChange(HWND window, HWND before, DWORD timeoutMs = 3000);

// Modifiers held while a key is pressed.
const unsigned KEY_CONTROL = 0x1;
const unsigned KEY_SHIFT = 0x2;

// Presses and releases `virtualKey` with the modifiers, as one user's stroke.
void PressKey(WORD virtualKey, unsigned modifiers = 0);
// Types the text as characters.
void TypeText(const std::wstring& text);
// A left click of the mouse at a point of the screen.
void ClickScreenPoint(POINT point);

// The controls Tab goes through in `dialog` as the dialog manager orders them: its visible and
// enabled WS_TABSTOP children in their order, and inside a visible child that is a control parent
// its own ones there.
std::vector<HWND> TabStopsOf(HWND dialog);
// The dialog control id of the window, with its class, for messages: "1022 Static".
std::string Describe(HWND window);
std::string Describe(const std::vector<HWND>& windows);

}  // namespace testsupport
