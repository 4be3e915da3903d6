// A static control turned into a thin etched line, drawn with the toolbar separator of the
// current visual style, or with the classic etched edge when there is no theme.
#pragma once

#include <windows.h>

#include "ui/VisualStyles.h"
#include "ui/WindowSubclass.h"

class ThemedSeparator
{
public:
    ThemedSeparator() : window(nullptr), horizontal(0) {}
    ThemedSeparator(const ThemedSeparator&) = delete;
    ThemedSeparator& operator=(const ThemedSeparator&) = delete;
    ~ThemedSeparator() { Release(); }

    // Takes the static over: a line across its longer side, the window reshaped to 5 pixels
    // across. `themeLibrary` lets tests stand in for a system without visual styles.
    void Attach(HWND control, const wchar_t* themeLibrary = L"uxtheme.dll");
    void Release();
    int IsHorizontal() const { return horizontal; }

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* userData);
    void Paint();

    HWND window;
    VisualStyles styles;
    TaggedSubclass<SUBCLASS_TAG_SEPARATOR> subclass;
    int horizontal;
};
