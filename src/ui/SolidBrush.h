// A solid brush and its colour, handed out for static controls (WM_CTLCOLORSTATIC).
#pragma once

#include <windows.h>

class SolidBrush
{
public:
    SolidBrush() : brush(nullptr), color(0) {}
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;
    ~SolidBrush() { Delete(); }

    // Replaces a brush made before.
    HBRUSH Create(COLORREF newColor);
    // Sets the background colour of `dc` to the brush's colour and returns the brush.
    HBRUSH ForStatic(HDC dc);
    void Delete();
    HBRUSH Get() const { return brush; }
    COLORREF Color() const { return color; }

private:
    HBRUSH brush;
    COLORREF color;
};
