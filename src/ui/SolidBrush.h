// A solid brush and its colour, handed out for static controls (WM_CTLCOLORSTATIC).
#pragma once

#include <windows.h>

#include "platform/Handles.h"

class SolidBrush
{
public:
    SolidBrush() : brush(), color(0) {}
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;

    // Replaces a brush made before.
    HBRUSH Create(COLORREF newColor);
    // Sets the background colour of `dc` to the brush's colour and returns the brush.
    HBRUSH ForStatic(HDC dc);
    void Delete();
    HBRUSH Get() const { return brush.Get(); }
    COLORREF Color() const { return color; }

private:
    GdiObject<HBRUSH> brush;
    COLORREF color;
};
