#include "app/HistoryPage.h"

#include "app/AppMessages.h"
#include "app/PageContext.h"
#include "app/StatusPage.h"
#include "ui/StringLoader.h"

HistoryReading::HistoryReading() : downloadBytes(0), uploadBytes(0), countsKnown(0), today(NO_DAY)
{
    limits.type = LIMIT_UNLIMITED;
    limits.resetDate = LIMIT_RESET_DAY_FIRST;
    limits.daysUntil = 0;
    limits.limit = 0;
    limits.unit = LIMIT_UNIT_GB;
}

void MakeHistoryView(const HistoryReading& reading, HistoryView& view)
{
    view.count = 0;
    view.todayIndex = 0;
    view.firstDay = reading.today;
    view.dailyShare = 0;
    view.forecast.kind = FORECAST_NONE;
    view.forecast.day = NO_DAY;
    if (reading.today == NO_DAY)
        return;
    UsagePeriod period = CurrentPeriod(reading.limits, reading.history, reading.today);
    LONG last = period.end - 1;
    if (last - period.first + 1 > CHART_MAX_DAYS)
        last = period.first + CHART_MAX_DAYS - 1;
    view.firstDay = period.first;
    for (LONG day = period.first; day <= last; ++day) {
        DayUsage usage = reading.history.Day(day);
        view.days[view.count].download = usage.download;
        view.days[view.count].upload = usage.upload;
        ++view.count;
    }
    view.todayIndex = static_cast<int>(reading.today - period.first);
    int inForce = reading.limits.type == LIMIT_MONTHLY ||
                  (reading.limits.type == LIMIT_ONE_TIME && reading.limits.daysUntil > 0);
    if (inForce && period.end > period.first)
        view.dailyShare = DataLimitBytes(reading.limits.limit, reading.limits.unit) /
                          static_cast<ULONGLONG>(period.end - period.first);
    view.forecast = ForecastLimit(reading.limits, reading.history, reading.downloadBytes, reading.today);
}

WString DayFiguresText(StringLoader& strings, LONG day, const ChartDay& figures)
{
    WString picture;
    picture = strings.Load(IDS_HISTORY_DAY_PICTURE);
    WString date = FormatDay(day, picture);
    WString download = FormatAmount(strings, figures.download);
    WString upload = FormatAmount(strings, figures.upload);
    WString format;
    format = strings.Load(IDS_HISTORY_DAY);
    WString text;
    text.Format(format, static_cast<const wchar_t*>(date), static_cast<const wchar_t*>(download),
                static_cast<const wchar_t*>(upload));
    return text;
}

HistoryPage::HistoryPage(HistoryPageHost& host) : host(host), shownToday(NO_DAY)
{
    view.count = 0;
    view.todayIndex = 0;
    view.firstDay = NO_DAY;
    view.dailyShare = 0;
    view.forecast.kind = FORECAST_NONE;
    view.forecast.day = NO_DAY;
}

HistoryPage::~HistoryPage() {}

int HistoryPage::OnInitDialog()
{
    chart.Attach(GetItemWindow(IDC_HISTORY_CHART));
    Refresh();
    return 1;
}

int HistoryPage::OnClosing(INT_PTR)
{
    chart.Detach();
    return 1;
}

LONG HistoryPage::SelectedDay() const
{
    if (view.firstDay == NO_DAY || view.count == 0)
        return NO_DAY;
    return view.firstDay + chart.Selected();
}

void HistoryPage::Refresh()
{
    if (!window)
        return;
    LONG before = SelectedDay();
    HistoryReading reading;
    host.ReadHistory(reading);
    MakeHistoryView(reading, view);
    // A day the user chose stays chosen while it is in the period; today, the first choice, moves
    // on with the calendar.
    int selected = view.todayIndex;
    if (before != NO_DAY && before != shownToday && before >= view.firstDay && before < view.firstDay + view.count)
        selected = static_cast<int>(before - view.firstDay);
    shownToday = reading.today;
    chart.SetDays(view.days, view.count, view.dailyShare, selected);

    StringLoader& strings = host.Strings();
    WString format;
    WString text;
    format = strings.Load(IDS_HISTORY_PERIOD_TOTAL);
    WString download, upload;
    if (reading.countsKnown) {
        download = FormatAmount(strings, reading.downloadBytes);
        upload = FormatAmount(strings, reading.uploadBytes);
    } else {
        download = strings.Load(IDS_AMOUNT_UNKNOWN);
        upload = download;
    }
    text.Format(format, static_cast<const wchar_t*>(download), static_cast<const wchar_t*>(upload));
    SetItemText(IDC_HISTORY_PERIOD, text);
    if (reading.history.HasPrevious()) {
        format = strings.Load(IDS_HISTORY_PREVIOUS_TOTAL);
        download = FormatAmount(strings, reading.history.Previous().download);
        upload = FormatAmount(strings, reading.history.Previous().upload);
        text.Format(format, static_cast<const wchar_t*>(download), static_cast<const wchar_t*>(upload));
    } else
        text = strings.Load(IDS_HISTORY_NO_PREVIOUS);
    SetItemText(IDC_HISTORY_PREVIOUS, text);
    text = ForecastSentence(strings, view.forecast);
    SetItemText(IDC_HISTORY_FORECAST, text);
    ShowSelectedDay();
}

void HistoryPage::ShowSelectedDay()
{
    StringLoader& strings = host.Strings();
    WString text;
    text = L"";
    LONG day = SelectedDay();
    if (day != NO_DAY)
        text = DayFiguresText(strings, day, view.days[chart.Selected()]);
    SetItemText(IDC_HISTORY_DAY, text);
    WString name;
    name = strings.Load(IDS_HISTORY_CHART_NAME);
    chart.SetAccessibleTexts(name, text);
}

int HistoryPage::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_HISTORY_CHART && HIWORD(wParam) == CHART_SELECTION_CHANGED) {
        ShowSelectedDay();
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

INT_PTR HistoryPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (HandlePageBackground(window, message, wParam, host.ThemedPageBrush(), &result))
        return result;
    if (message == MSG_USAGE_CHANGED) {
        Refresh();
        return 1;
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}
