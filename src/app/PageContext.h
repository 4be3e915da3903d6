// What the Profile and Options pages reach through the main window: the controller with its
// selected modem, the settings, the string table and the page background.
#pragma once

#include <windows.h>

class ModemController;
class PinPrompt;
class SettingsStore;
class SolidBrush;
class StringLoader;

// The caption of every message box and the name in every title.
extern const wchar_t* const APPLICATION_NAME;

class PageContext
{
public:
    virtual ~PageContext() {}
    virtual ModemController& Controller() = 0;
    virtual SettingsStore& Settings() = 0;
    virtual StringLoader& Strings() = 0;
    // The page background brush while visual styles are active; null otherwise.
    virtual SolidBrush* ThemedPageBrush() = 0;
    // The window's part in the SIM's PIN requests: busy while they wait, the unblock of a
    // blocked SIM.
    virtual PinPrompt& SimPrompt() = 0;
};

// The themed page background for WM_ERASEBKGND and WM_CTLCOLORSTATIC: 1 when `message` was
// answered, with the dialog procedure's result in `result`.
int HandlePageBackground(HWND window, UINT message, WPARAM wParam, SolidBrush* brush, INT_PTR* result);
