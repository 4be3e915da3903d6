#include "ui/UsageChart.h"

#include <oleacc.h>
#include <cmath>
#include <string.h>

#include "platform/Handles.h"
#include "ui/BitmapSurface.h"
#include "ui/ControlText.h"

namespace {

// Logical pixels at 96 dots per inch.
const int CHART_MARGIN = 4;
const int CHART_MARK_HEIGHT = 5;
const int CHART_LINE_WIDTH = 1;

int Scaled(int logical, double scale)
{
    int pixels = static_cast<int>(std::lround(logical * scale));
    return pixels < 1 ? 1 : pixels;
}

void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    if (right <= left || bottom <= top)
        return;
    RECT area = {left, top, right, bottom};
    SetBkColor(dc, color);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

}  // namespace

UsageChart::UsageChart() : window(nullptr), count(0), dailyShare(0), selected(0)
{
    memset(days, 0, sizeof(days));
    name = L"";
    value = L"";
}

UsageChart::~UsageChart() { Detach(); }

void UsageChart::Attach(HWND control)
{
    Detach();
    window = control;
    subclass.Install(control, &UsageChart::Callback, this);
    access.Attach(control, &UsageChart::Describe, this);
    InvalidateRect(window, nullptr, TRUE);
}

void UsageChart::Detach()
{
    access.Detach();
    subclass.Remove();
    window = nullptr;
}

void UsageChart::SetDays(const ChartDay* newDays, int newCount, ULONGLONG share, int newSelected)
{
    count = newCount < 0 ? 0 : (newCount > CHART_MAX_DAYS ? CHART_MAX_DAYS : newCount);
    for (int i = 0; i < count; ++i)
        days[i] = newDays[i];
    dailyShare = share;
    selected = newSelected < 0 ? 0 : (count > 0 && newSelected >= count ? count - 1 : newSelected);
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

void UsageChart::Select(int index)
{
    if (count == 0)
        return;
    if (index < 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    if (index == selected)
        return;
    selected = index;
    if (window)
        InvalidateRect(window, nullptr, TRUE);
    Notify();
}

void UsageChart::SetAccessibleTexts(const wchar_t* newName, const wchar_t* newValue)
{
    name = newName ? newName : L"";
    value = newValue ? newValue : L"";
    access.Changed();
}

void UsageChart::Describe(HWND, AccessibleFacts& facts, void* self)
{
    const UsageChart* chart = static_cast<const UsageChart*>(self);
    facts.role = ROLE_SYSTEM_GRAPHIC;
    facts.hasName = 1;
    facts.name = chart->name;
    facts.hasValue = 1;
    facts.value = chart->value;
}

void UsageChart::Notify()
{
    if (!window)
        return;
    HWND parent = GetParent(window);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), CHART_SELECTION_CHANGED),
                     reinterpret_cast<LPARAM>(window));
}

double UsageChart::Scale() const { return window ? DpiScale(window, 2) : 1.0; }

UsageChart::Geometry UsageChart::Measure(int width, int height, double scale) const
{
    Geometry geometry;
    int margin = Scaled(CHART_MARGIN, scale);
    geometry.lineWidth = Scaled(CHART_LINE_WIDTH, scale);
    geometry.markHeight = Scaled(CHART_MARK_HEIGHT, scale);
    geometry.plot.left = margin;
    geometry.plot.right = width - margin;
    geometry.plot.top = margin;
    // Below the base line: the line itself, a gap and the selection mark.
    geometry.plot.bottom = height - margin - geometry.markHeight - geometry.lineWidth - margin / 2;
    int plotWidth = geometry.plot.right - geometry.plot.left;
    geometry.slotWidth = count > 0 && plotWidth > 0 ? plotWidth / count : 0;
    // A fifth of the slot apart from the next day; the two bars share the rest.
    int gap = geometry.slotWidth / 5 > 0 ? geometry.slotWidth / 5 : (geometry.slotWidth > 2 ? 1 : 0);
    geometry.barWidth = (geometry.slotWidth - gap) / 2;
    ULONGLONG top = dailyShare;
    for (int i = 0; i < count; ++i) {
        if (days[i].download > top)
            top = days[i].download;
        if (days[i].upload > top)
            top = days[i].upload;
    }
    geometry.top = top;
    return geometry;
}

int UsageChart::BarHeight(const Geometry& geometry, ULONGLONG amount)
{
    int plotHeight = geometry.plot.bottom - geometry.plot.top;
    if (geometry.top == 0 || plotHeight <= 0)
        return 0;
    // In floating point: the amounts may be near 2^64, the product of two would not fit.
    double share = static_cast<double>(amount) / static_cast<double>(geometry.top);
    return static_cast<int>(std::lround(share * plotHeight));
}

int UsageChart::DayAt(const Geometry& geometry, int x) const
{
    if (geometry.slotWidth <= 0 || x < geometry.plot.left)
        return -1;
    int index = (x - geometry.plot.left) / geometry.slotWidth;
    return index < count ? index : -1;
}

void UsageChart::Render(HDC dc, int width, int height, HBRUSH background, int focused) const
{
    RECT client = {0, 0, width, height};
    FillRect(dc, &client, background ? background : GetSysColorBrush(COLOR_BTNFACE));
    double scale = window ? Scale() : 1.0;
    Geometry geometry = Measure(width, height, scale);
    const RECT& plot = geometry.plot;
    COLORREF downloadColor = GetSysColor(COLOR_HIGHLIGHT);
    COLORREF uploadColor = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF shareColor = GetSysColor(COLOR_GRAYTEXT);
    for (int i = 0; i < count && geometry.slotWidth > 0; ++i) {
        int slotLeft = plot.left + i * geometry.slotWidth;
        int barLeft = slotLeft + (geometry.slotWidth - 2 * geometry.barWidth) / 2;
        int downloadHeight = BarHeight(geometry, days[i].download);
        int uploadHeight = BarHeight(geometry, days[i].upload);
        FillSolid(dc, barLeft, plot.bottom - downloadHeight, barLeft + geometry.barWidth, plot.bottom, downloadColor);
        FillSolid(dc, barLeft + geometry.barWidth, plot.bottom - uploadHeight, barLeft + 2 * geometry.barWidth,
                  plot.bottom, uploadColor);
    }
    // The base line, and the selected day's mark under it: a small triangle pointing up.
    FillSolid(dc, plot.left, plot.bottom, plot.right, plot.bottom + geometry.lineWidth, textColor);
    if (count > 0 && geometry.slotWidth > 0) {
        int middle = plot.left + selected * geometry.slotWidth + geometry.slotWidth / 2;
        int markTop = plot.bottom + geometry.lineWidth +
                      (height - plot.bottom - geometry.lineWidth - geometry.markHeight) / 2;
        for (int row = 0; row < geometry.markHeight; ++row)
            FillSolid(dc, middle - row, markTop + row, middle + row + 1, markTop + row + 1, textColor);
    }
    if (dailyShare > 0) {
        int y = plot.bottom - BarHeight(geometry, dailyShare);
        FillSolid(dc, plot.left, y, plot.right, y + geometry.lineWidth, shareColor);
    }
    if (focused) {
        RECT box = {0, 0, width, height};
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        DrawFocusRect(dc, &box);
    }
}

void UsageChart::Paint()
{
    PAINTSTRUCT paint;
    HDC paintDc = BeginPaint(window, &paint);
    if (!paintDc)
        return;
    RECT client;
    GetClientRect(window, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    // The page's background, themed or not, is what it gives its static controls.
    HBRUSH background = ParentStaticBrush(window, paintDc);
    // The focus mark shows once the keyboard is in use, as the system's own controls do.
    int focused = GetFocus() == window && !(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
    {
        // Drawn off the screen first, so that a repaint does not flicker.
        BitmapSurface offscreen;
        if (offscreen.Create(width > 0 ? width : 1, height > 0 ? height : 1)) {
            Render(offscreen.Dc(), width, height, background, focused);
            BitBlt(paintDc, 0, 0, width, height, offscreen.Dc(), 0, 0, SRCCOPY);
        } else
            Render(paintDc, width, height, background, focused);
    }
    EndPaint(window, &paint);
}

int UsageChart::Callback(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self)
{
    return static_cast<UsageChart*>(self)->Handle(message, wParam, lParam, result);
}

int UsageChart::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_GETDLGCODE:  // NOLINT(bugprone-branch-clone): DLGC_WANTARROWS and HTCLIENT only happen to be equal
        // The arrows move the day; Tab and the dialog's keys stay with the dialog.
        *result = DLGC_WANTARROWS;
        return 1;
    case WM_NCHITTEST:
        *result = HTCLIENT;
        return 1;
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END) {
            int index = count - 1;  // End
            if (wParam == VK_LEFT)
                index = selected - 1;
            else if (wParam == VK_RIGHT)
                index = selected + 1;
            else if (wParam == VK_HOME)
                index = 0;
            Select(index);
            *result = 0;
            return 1;
        }
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(window);
        RECT client;
        GetClientRect(window, &client);
        Geometry geometry = Measure(client.right, client.bottom, Scale());
        int index = DayAt(geometry, static_cast<short>(LOWORD(lParam)));
        if (index >= 0)
            Select(index);
        *result = 0;
        return 1;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        *result = 0;
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE:
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        *result = 1;
        return 1;
    case WM_PAINT:
        Paint();
        *result = 0;
        return 1;
    default:
        return 0;
    }
}
