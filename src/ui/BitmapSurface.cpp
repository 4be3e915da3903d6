#include "ui/BitmapSurface.h"

#include "platform/Handles.h"

double DpiScale(HWND window, int axis)
{
    WindowDC dc(window);
    if (!dc)
        return 1.0;
    int pixels = GetDeviceCaps(dc.Get(), axis == 1 ? LOGPIXELSX : LOGPIXELSY);
    return pixels / 96.0;
}

BitmapSurface::BitmapSurface()
    : previousObject(nullptr), dc(nullptr), windowDc(), createdDc(), bitmap(), width(0), height(0), dcKind(DC_BORROWED)
{
}

int BitmapSurface::AttachWindowDC(HWND target)
{
    Release();
    HDC taken = GetDC(target);
    if (!taken)
        return 0;
    windowDc.Reset(taken, WindowDcTraits(target));
    dc = taken;
    dcKind = DC_WINDOW;
    RECT client = {0, 0, 0, 0};
    GetClientRect(target, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    return 1;
}

void BitmapSurface::AttachDC(HDC borrowed)
{
    Release();
    dc = borrowed;
    dcKind = DC_BORROWED;
}

int BitmapSurface::Create(int newWidth, int newHeight)
{
    if (newHeight < 0)
        newHeight = -newHeight;
    WindowDC screen(nullptr);
    if (!screen)
        return 0;
    if (!dc) {
        createdDc.Reset(CreateCompatibleDC(screen.Get()));
        if (!createdDc)
            return 0;
        dc = createdDc.Get();
        dcKind = DC_CREATED;
    }
    HBITMAP made = CreateCompatibleBitmap(screen.Get(), newWidth, newHeight);
    if (!made)
        return 0;
    HGDIOBJ previous = SelectObject(dc, made);
    // A second Create replaces the first bitmap; the original object stays the one to restore.
    if (!bitmap)
        previousObject = previous;
    bitmap.Reset(made);
    width = newWidth;
    height = newHeight;
    return 1;
}

int BitmapSurface::Fill(COLORREF color, int left, int top, int right, int bottom)
{
    if (!dc)
        return 0;
    RECT area = {left, top, right, bottom};
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        BITMAP info;
        if (bitmap && GetObjectW(bitmap.Get(), sizeof(info), &info) == sizeof(info)) {
            area.right = info.bmWidth;
            area.bottom = info.bmHeight;
        } else {
            area.right = width;
            area.bottom = height;
        }
    }
    GdiObject<HBRUSH> brush(CreateSolidBrush(color));
    if (!brush)
        return 0;
    return FillRect(dc, &area, brush.Get()) ? 1 : 0;
}

int BitmapSurface::DrawArc(COLORREF color, int penWidth, int startX, int startY, int centreX, int centreY, int radius,
                           double startAngle, double sweepAngle)
{
    if (!dc)
        return 0;
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, penWidth, color));
    if (!pen)
        return 0;
    SelectedObject selected(dc, pen.Get());
    MoveToEx(dc, startX, startY, nullptr);
    return AngleArc(dc, centreX, centreY, static_cast<DWORD>(radius), static_cast<FLOAT>(startAngle),
                    static_cast<FLOAT>(sweepAngle))
               ? 1
               : 0;
}

int BitmapSurface::StretchFrom(HDC source, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
                               int srcWidth, int srcHeight)
{
    if (!dc || !source)
        return 0;
    if (srcWidth == 0)
        srcWidth = destWidth;
    if (srcHeight == 0)
        srcHeight = destHeight;
    if (SetStretchBltMode(dc, HALFTONE) == 0)
        SetStretchBltMode(dc, COLORONCOLOR);
    else
        SetBrushOrgEx(dc, 0, 0, nullptr);  // halftone wants the brush origin set after the mode
    return StretchBlt(dc, destX, destY, destWidth, destHeight, source, srcX, srcY, srcWidth, srcHeight, SRCCOPY) ? 1
                                                                                                                 : 0;
}

void BitmapSurface::Release()
{
    if (dc && bitmap && previousObject)
        SelectObject(dc, previousObject);
    // Whichever owner holds the context gives it back; a borrowed one is left alone.
    createdDc.Reset();
    windowDc.Reset();
    dc = nullptr;
    previousObject = nullptr;
    dcKind = DC_BORROWED;
    bitmap.Reset();
    width = 0;
    height = 0;
}
