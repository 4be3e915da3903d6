// The daily usage chart: a static control (made with WS_TABSTOP and SS_NOTIFY) taken over to draw
// one day per slot, the download bar and the upload bar beside it, rising from a base line, with
// the limit's daily share as a line across when there is one, and a mark under the selected day.
// Drawn with GDI in the system's colours (the selection colour for downloads, the dark shadow
// colour for uploads, the text colour for the base line and the grey text colour for the share)
// on the page's own background (what the parent answers to WM_CTLCOLORSTATIC), every length
// scaled with the window's resolution. The user selects a day with
// Left, Right, Home and End or a click; the parent is told with WM_COMMAND (CHART_SELECTION_CHANGED).
// For screen readers the control is a graphic whose value is the selected day's text.
#pragma once

#include <windows.h>

#include "text/WString.h"
#include "ui/AccessibleControl.h"
#include "ui/WindowSubclass.h"

struct ChartDay
{
    ULONGLONG download;
    ULONGLONG upload;
};

// The notification code of WM_COMMAND when the user selected another day.
const WORD CHART_SELECTION_CHANGED = 0x0100;
// Days the chart can show.
const int CHART_MAX_DAYS = 62;

class UsageChart
{
public:
    UsageChart();
    UsageChart(const UsageChart&) = delete;
    UsageChart& operator=(const UsageChart&) = delete;
    ~UsageChart();

    void Attach(HWND control);
    void Detach();
    bool IsAttached() const { return subclass.IsInstalled(); }
    HWND Window() const { return window; }

    // The days to show (at most CHART_MAX_DAYS), the limit's daily share (0: no line) and the day
    // selected. The selection is not told to the parent.
    void SetDays(const ChartDay* days, int count, ULONGLONG dailyShare, int selected);
    int Count() const { return count; }
    int Selected() const { return selected; }
    // Selects day `index` (kept within the days) as the user would: the parent is told.
    void Select(int index);
    // What screen readers read: the chart's name and its value (the selected day's text).
    void SetAccessibleTexts(const wchar_t* name, const wchar_t* value);
    const WString& AccessibleName() const { return name; }
    const WString& AccessibleValue() const { return value; }

    // Where things go in a client area of `width` x `height` at `scale` (1 at 96 dots per inch):
    // the plot's rectangle (its bottom is the base line), a day's slot, and a bar's height.
    struct Geometry
    {
        RECT plot;
        int slotWidth;
        int barWidth;
        int lineWidth;
        int markHeight;
        ULONGLONG top;  // the value at the plot's top; 0 when there is nothing to draw
    };
    Geometry Measure(int width, int height, double scale) const;
    static int BarHeight(const Geometry& geometry, ULONGLONG value);
    // The day under x, or -1.
    int DayAt(const Geometry& geometry, int x) const;
    // Draws the whole client area of `width` x `height` into `dc` on `background`.
    void Render(HDC dc, int width, int height, HBRUSH background, int focused) const;

private:
    static int Callback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self);
    int Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void Paint();
    double Scale() const;
    void Notify();
    static void Describe(HWND control, AccessibleFacts& facts, void* self);

    TaggedSubclass<SUBCLASS_TAG_USAGE_CHART> subclass;
    HWND window;
    ChartDay days[CHART_MAX_DAYS];
    int count;
    ULONGLONG dailyShare;
    int selected;
    WString name;
    WString value;
    AccessibleControl access;
};
