#include "support/Pixels.h"

#include <stdlib.h>

#include "support/WineApp.h"

namespace testsupport {

int Picture::Count(COLORREF color) const
{
    int n = 0;
    for (COLORREF p : pixels)
        n += p == color ? 1 : 0;
    return n;
}

int Picture::LongestRun(COLORREF color) const
{
    int best = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = At(x, y) == color ? run + 1 : 0;
            best = run > best ? run : best;
        }
    }
    return best;
}

DibSurface::DibSurface(int width, int height)
    : width(width), height(height), dc(nullptr), bitmap(nullptr), previous(nullptr), bits(nullptr)
{
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    if (width > 0 && height > 0)
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap)
        previous = SelectObject(dc, bitmap);
    else
        bits = nullptr;
    ReleaseDC(nullptr, screen);
}

DibSurface::~DibSurface()
{
    if (bitmap) {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
    }
    if (dc)
        DeleteDC(dc);
}

const void* DibSurface::Bits() const
{
    GdiFlush();
    return bits;
}

void DibSurface::Fill(COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

void DibSurface::CopyScreen(int left, int top)
{
    HDC screen = GetDC(nullptr);
    BitBlt(dc, 0, 0, width, height, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
}

COLORREF DibSurface::At(int x, int y) const
{
    const unsigned char* pixel = static_cast<const unsigned char*>(Bits()) + (static_cast<size_t>(y) * width + x) * 4;
    return RGB(pixel[2], pixel[1], pixel[0]);
}

Picture DibSurface::Read() const
{
    Picture picture;
    if (!Valid())
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<size_t>(width) * height);
    // Flushed once for the whole surface (a whole screen is read this way too).
    const unsigned char* pixel = static_cast<const unsigned char*>(Bits());
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i, pixel += 4)
        picture.pixels.push_back(RGB(pixel[2], pixel[1], pixel[0]));
    return picture;
}

Picture CaptureScreen(const RECT& area)
{
    DibSurface surface(area.right - area.left, area.bottom - area.top);
    surface.CopyScreen(area.left, area.top);
    return surface.Read();
}

Picture SettledPicture(HWND window)
{
    // The desktop's children are the top-level windows, each asked for its paint.
    RedrawWindow(window ? window : GetDesktopWindow(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (window)
        GetWindowRect(window, &area);
    Picture last;
    Picture now;
    int looks = 0;
    WaitUntil(
        [&] {
            now = CaptureScreen(area);
            bool same = looks++ > 0 && now == last;
            last = now;
            return same;
        },
        3000, 150);
    return now;
}

std::wstring SaveSettledScreenshot(HWND window, const std::wstring& name)
{
    SettledPicture(window);
    return SaveScreenshot(window, name);
}

Picture ClientPicture(HWND window)
{
    Picture picture;
    RECT client;
    if (!GetClientRect(window, &client))
        return picture;
    picture.width = client.right;
    picture.height = client.bottom;
    HDC dc = GetDC(window);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return picture;
}

COLORREF ClientPixel(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

bool NearColor(COLORREF actual, COLORREF expected, int tolerance)
{
    return abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

}  // namespace testsupport
