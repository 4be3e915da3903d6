#include "ui/UsageGauge.h"

#include "ui/ControlText.h"
#include "ui/Fonts.h"

const COLORREF GAUGE_TRACK_COLOR = RGB(220, 220, 220);
const COLORREF GAUGE_VALUE_COLOR = RGB(92, 134, 195);
const COLORREF GAUGE_BACKGROUND = RGB(255, 255, 255);

namespace {

const int RING_WIDTH = 56;        // at 96 dots per inch, in four-times pixels
const int TEXT_POINTS = 96;       // at four-times size: 24 points on screen
const double START_ANGLE = 90.0;  // twelve o'clock
const double DEGREES_PER_PERCENT = 3.6;

// The colour of the brush `control`'s parent paints static controls with; the dialog face colour
// when that brush is not a plain colour.
COLORREF ParentBackgroundColor(HWND control, HDC dc)
{
    HBRUSH brush = ParentStaticBrush(control, dc);
    LOGBRUSH description;
    if (brush && GetObjectW(brush, sizeof(description), &description) == sizeof(description) &&
        description.lbStyle == BS_SOLID)
        return description.lbColor;
    return GetSysColor(COLOR_BTNFACE);
}

}  // namespace

UsageGauge::UsageGauge() : penWidth(RING_WIDTH), background(GAUGE_BACKGROUND), window(nullptr) { text.Assign(L""); }

UsageGauge::~UsageGauge()
{
    Detach();
    font.Reset();
}

void UsageGauge::Attach(HWND control)
{
    if (!lock.IsInitialized())
        lock.Initialize();
    window = control;
    penWidth = static_cast<unsigned>(RING_WIDTH * DpiScale(control, 1));
    WString face;
    ChooseFace(GAUGE_FACE_LIST, face);
    int pixelsPerInch = 96;
    {
        WindowDC dc(control);
        if (dc) {
            pixelsPerInch = GetDeviceCaps(dc.Get(), LOGPIXELSY);
            background = ParentBackgroundColor(control, dc.Get());
        }
    }
    MakeFont(font, face, -MulDiv(TEXT_POINTS, pixelsPerInch, 72), 1);
    {
        CriticalSectionLock hold(lock);
        TakeControlText(control, text);
    }
    subclass.Install(control, &UsageGauge::Callback, this);
    Invalidate();
}

void UsageGauge::SetText(const wchar_t* newText)
{
    {
        CriticalSectionLock hold(lock);
        text.Assign(newText ? newText : L"");
    }
    Invalidate();
}

void UsageGauge::Invalidate()
{
    if (window && subclass.IsInstalled())
        InvalidateRect(window, nullptr, TRUE);
}

void UsageGauge::Detach()
{
    subclass.Remove();
    lock.Delete();
}

int UsageGauge::Render(BitmapSurface& surface, int width, int height)
{
    int bigWidth = GAUGE_SUPERSAMPLING * width;
    int bigHeight = GAUGE_SUPERSAMPLING * height;
    if (width <= 0 || height <= 0 || !surface.Create(bigWidth, bigHeight))
        return 0;
    surface.Fill(background, 0, 0, 0, 0);
    int r0 = bigWidth / 2 < bigHeight / 2 ? bigWidth / 2 : bigHeight / 2;
    HDC dc = surface.Dc();
    SetTextColor(dc, GAUGE_VALUE_COLOR);
    int pen = static_cast<int>(penWidth);
    int radius = r0 - pen / 2;
    CriticalSectionLock hold(lock);
    unsigned percent = LeadingNumber(text);
    surface.DrawArc(GAUGE_TRACK_COLOR, pen, r0, pen / 2, r0, r0, radius, START_ANGLE, -360.0);
    if (percent > 0) {
        double shown = percent > 100 ? 100.0 : static_cast<double>(percent);
        surface.DrawArc(GAUGE_VALUE_COLOR, pen, r0, pen / 2, r0, r0, radius, START_ANGLE,
                        -(shown * DEGREES_PER_PERCENT));
    }
    SetBkMode(dc, TRANSPARENT);
    SelectedObject selected(dc, font.Get());
    RECT square = {0, 0, 2 * r0, 2 * r0};
    DrawTextW(dc, text, -1, &square, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    return 1;
}

void UsageGauge::Paint()
{
    PAINTSTRUCT paint;
    HDC paintDc = BeginPaint(window, &paint);
    if (!paintDc)
        return;
    RECT client;
    GetClientRect(window, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    background = ParentBackgroundColor(window, paintDc);
    {
        BitmapSurface offscreen;
        if (Render(offscreen, width, height)) {
            BitmapSurface screen;
            screen.AttachDC(paintDc);
            screen.StretchFrom(offscreen.Dc(), 0, 0, width, height, 0, 0, GAUGE_SUPERSAMPLING * width,
                               GAUGE_SUPERSAMPLING * height);
        }
    }
    EndPaint(window, &paint);
}

int UsageGauge::Callback(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self)
{
    return static_cast<UsageGauge*>(self)->Handle(message, wParam, lParam, result);
}

int UsageGauge::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (AnswerTextQuery(message, wParam, lParam, text, lock, result))
        return 1;
    switch (message) {
    case WM_ENABLE:
        Invalidate();
        return 1;
    case WM_SETTEXT:
        SetText(reinterpret_cast<const wchar_t*>(lParam));
        *result = TRUE;
        return 1;
    case WM_PAINT:
        Paint();
        return 1;
    default:
        return 0;
    }
}
