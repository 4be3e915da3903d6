// Pixels for tests that look at what was drawn: a 32-bit surface to draw into and read back,
// what the screen or a window shows, and colours compared with a tolerance.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// Pixels of a rectangle as COLORREF values, row by row from the top.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;

    COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Count(COLORREF color) const;
    // The longest horizontal run of `color` in any row.
    int LongestRun(COLORREF color) const;
    bool operator==(const Picture& other) const { return width == other.width && pixels == other.pixels; }
};

// A top-down 32-bit DIB section selected into a memory device context, released when it goes.
class DibSurface
{
public:
    DibSurface(int width, int height);
    ~DibSurface();
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    bool Valid() const { return bits != nullptr; }
    HDC Dc() const { return dc; }
    int Width() const { return width; }
    int Height() const { return height; }
    // The pixels as blue, green, red, unused bytes (after GdiFlush), as a PNG writer wants them.
    const void* Bits() const;
    void Fill(COLORREF color);
    // Copies what the screen shows from (left, top) on, the surface's size.
    void CopyScreen(int left, int top);
    COLORREF At(int x, int y) const;
    Picture Read() const;

private:
    int width;
    int height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    void* bits;
};

// What the screen shows in `area` (screen coordinates).
Picture CaptureScreen(const RECT& area);
// What the screen shows of `window` (the whole screen when null: every window on it) once it has
// painted what changed and the screen holds it: the paint is asked for now (sent to the window's
// thread, it returns once painted), and the screen, which the window's surface reaches in its own
// time, is read until two looks a moment apart agree (at most 3 s; then the last look).
Picture SettledPicture(HWND window);
// SaveScreenshot of `window` (the whole screen when null) once its picture has settled as above.
std::wstring SaveSettledScreenshot(HWND window, const std::wstring& name);
// A window's client area as its own device context gives it now, pixel by pixel.
Picture ClientPicture(HWND window);
// One pixel of a window's client area, from its own device context.
COLORREF ClientPixel(HWND window, int x, int y);

// Whether each of red, green and blue is within `tolerance` of the expected colour's.
bool NearColor(COLORREF actual, COLORREF expected, int tolerance);

}  // namespace testsupport
