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
    : window(nullptr), previousObject(nullptr), dc(nullptr), bitmap(nullptr), width(0), height(0),
      dcKind(DC_BORROWED)
{
}

int BitmapSurface::AttachWindowDC(HWND target)
{
    Release();
    HDC windowDc = GetDC(target);
    if (!windowDc)
        return 0;
    window = target;
    dc = windowDc;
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
        dc = CreateCompatibleDC(screen.Get());
        if (!dc)
            return 0;
        dcKind = DC_CREATED;
    }
    HBITMAP made = CreateCompatibleBitmap(screen.Get(), newWidth, newHeight);
    if (!made)
        return 0;
    HGDIOBJ previous = SelectObject(dc, made);
    if (bitmap) {
        // A second Create replaces the first bitmap; the original object stays the one to restore.
        DeleteObject(bitmap);
    } else {
        previousObject = previous;
    }
    bitmap = made;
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
        if (bitmap && GetObjectW(bitmap, sizeof(info), &info) == sizeof(info)) {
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

int BitmapSurface::DrawArc(COLORREF color, int penWidth, int startX, int startY, int centreX, int centreY,
                           int radius, double startAngle, double sweepAngle)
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
        SetBrushOrgEx(dc, 0, 0, nullptr); // halftone wants the brush origin set after the mode
    return StretchBlt(dc, destX, destY, destWidth, destHeight, source, srcX, srcY, srcWidth, srcHeight, SRCCOPY)
               ? 1
               : 0;
}

void BitmapSurface::Release()
{
    if (dc && bitmap && previousObject)
        SelectObject(dc, previousObject);
    switch (dcKind) {
    case DC_CREATED:
        if (dc)
            DeleteDC(dc);
        break;
    case DC_WINDOW:
        if (dc)
            ReleaseDC(window, dc);
        break;
    case DC_BORROWED:
        break;
    }
    dc = nullptr;
    window = nullptr;
    previousObject = nullptr;
    dcKind = DC_BORROWED;
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
    width = 0;
    height = 0;
}
