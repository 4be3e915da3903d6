// The History tab (template IDD_HISTORY_PAGE): the current period's days as a chart, the selected
// day's date and figures (today at first), the period's total, the previous period's total, and
// the forecast of the day the limit will be reached at the period's pace.
#pragma once

#include <windows.h>

#include "app/DataLimit.h"
#include "app/UsageForecast.h"
#include "app/UsageHistory.h"
#include "core/DialogBase.h"
#include "text/WString.h"
#include "ui/UsageChart.h"
#include "resource.h"

class SolidBrush;
class StringLoader;

// What the page shows, copied at once under the controller's lock by the main window.
struct HistoryReading
{
    HistoryReading();

    UsageHistory history;
    ULONGLONG downloadBytes;  // the period's counts
    ULONGLONG uploadBytes;
    int countsKnown;  // 0 until the modem was read (or the counts zeroed) in this run
    DataLimitValues limits;
    LONG today;  // NO_DAY when the calendar could not be read
};

class HistoryPageHost
{
public:
    virtual ~HistoryPageHost() {}
    virtual StringLoader& Strings() = 0;
    virtual void ReadHistory(HistoryReading& reading) = 0;
    // The page background brush while visual styles are active; null otherwise.
    virtual SolidBrush* ThemedPageBrush() = 0;
};

// The chart's days for a reading: the period's days, from its first to its last (at most
// CHART_MAX_DAYS), today's index among them, and the limit's daily share (0 without a limit).
struct HistoryView
{
    ChartDay days[CHART_MAX_DAYS];
    int count;
    int todayIndex;
    LONG firstDay;
    ULONGLONG dailyShare;
    UsageForecast forecast;
};
void MakeHistoryView(const HistoryReading& reading, HistoryView& view);
// "Sunday 3 January: 5 MB down, 1 MB up".
WString DayFiguresText(StringLoader& strings, LONG day, const ChartDay& figures);

class HistoryPage : public DialogBase
{
public:
    explicit HistoryPage(HistoryPageHost& host);
    ~HistoryPage() override;

    // Reads the history again; the selected day stays selected while it is in the period.
    void Refresh();
    UsageChart& Chart() { return chart; }
    // The day selected in the chart; NO_DAY before the page has read anything.
    LONG SelectedDay() const;

protected:
    int OnInitDialog() override;
    int OnClosing(INT_PTR result) override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowSelectedDay();

    HistoryPageHost& host;
    UsageChart chart;
    HistoryView view;
    LONG shownToday;  // the day that was today at the last refresh
};
