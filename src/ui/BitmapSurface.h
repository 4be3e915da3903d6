// A device context with an optional bitmap selected into it: the off-screen drawing surface,
// or a wrapper of someone else's context. Also the screen-resolution scale factor.
#pragma once

#include <windows.h>

#include "platform/Handles.h"

// Pixels per logical inch of the window's context divided by 96; axis 1 horizontal, any other
// value vertical; 1.0 when no context can be had.
double DpiScale(HWND window, int axis);

class BitmapSurface
{
public:
    enum DcKind
    {
        DC_CREATED = 0,
        DC_WINDOW = 1,
        DC_BORROWED = 2
    };

    BitmapSurface();
    BitmapSurface(const BitmapSurface&) = delete;
    BitmapSurface& operator=(const BitmapSurface&) = delete;
    ~BitmapSurface() { Release(); }

    int AttachWindowDC(HWND target);
    void AttachDC(HDC borrowed);
    int Create(int newWidth, int newHeight);
    // All four coordinates 0: the whole surface.
    int Fill(COLORREF color, int left, int top, int right, int bottom);
    // Angles in degrees, counter-clockwise positive (the system's angle arc).
    int DrawArc(COLORREF color, int penWidth, int startX, int startY, int centreX, int centreY, int radius,
                double startAngle, double sweepAngle);
    // A source width or height of 0: the destination's.
    int StretchFrom(HDC source, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY, int srcWidth,
                    int srcHeight);
    void Release();

    HDC Dc() const { return dc; }
    HBITMAP Bitmap() const { return bitmap.Get(); }
    int Width() const { return width; }
    int Height() const { return height; }
    DcKind Kind() const { return dcKind; }

private:
    HGDIOBJ previousObject;
    // The context drawn into; owned by `windowDc` or `createdDc` unless it is borrowed.
    HDC dc;
    WindowDcOwner windowDc;
    MemoryDcOwner createdDc;
    GdiObject<HBITMAP> bitmap;
    int width;
    int height;
    DcKind dcKind;
};
