// The circular usage gauge: a static control taken over to paint a grey ring whose blue part
// sweeps clockwise from twelve o'clock in proportion to the leading number of its text, with the
// text in the middle. Drawn at four times the size and shrunk with halftone filtering.
#pragma once

#include <windows.h>

#include "core/CriticalSection.h"
#include "platform/Handles.h"
#include "text/WString.h"
#include "ui/BitmapSurface.h"
#include "ui/WindowSubclass.h"

extern const COLORREF GAUGE_TRACK_COLOR;  // RGB(220, 220, 220)
extern const COLORREF GAUGE_VALUE_COLOR;  // RGB(92, 134, 195), also the text colour
extern const COLORREF GAUGE_BACKGROUND;   // white, until the page gives its own
const int GAUGE_SUPERSAMPLING = 4;

class UsageGauge
{
public:
    UsageGauge();
    UsageGauge(const UsageGauge&) = delete;
    UsageGauge& operator=(const UsageGauge&) = delete;
    ~UsageGauge();

    void Attach(HWND control);
    void SetText(const wchar_t* newText);
    void Invalidate();
    void Detach();

    // Draws the four-times picture for a client area of width x height into `surface`, which
    // it creates; 0 when the surface cannot be made. Painting shrinks this onto the control.
    int Render(BitmapSurface& surface, int width, int height);

    unsigned PenWidth() const { return penWidth; }
    // What the ring is drawn on: the colour of the brush the parent gives for static controls at
    // the last paint (the page's white with visual styles, its grey without).
    COLORREF Background() const { return background; }
    HFONT Font() const { return font.Get(); }
    HWND Window() const { return window; }
    bool IsAttached() const { return subclass.IsInstalled(); }

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    int Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void Paint();

    TaggedSubclass<SUBCLASS_TAG_USAGE_GAUGE> subclass;
    WString text;
    CriticalSection lock;
    GdiObject<HFONT> font;
    unsigned penWidth;
    COLORREF background;
    HWND window;
};
