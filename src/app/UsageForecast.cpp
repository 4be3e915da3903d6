#include "app/UsageForecast.h"

#include "resource.h"
#include "ui/StringLoader.h"

namespace {

LONG ResetDayOn(WORD year, WORD month, DWORD resetDate)
{
    SYSTEMTIME date = {};
    date.wYear = year;
    date.wMonth = month;
    date.wDay = static_cast<WORD>(resetDate);
    return DayNumber(date);
}

}  // namespace

UsagePeriod CurrentPeriod(const DataLimitValues& limits, const UsageHistory& history, LONG today)
{
    UsagePeriod period = {today, today + 1};
    if (limits.type == LIMIT_ONE_TIME) {
        LONG first = history.PeriodStart() != NO_DAY ? history.PeriodStart() : history.FirstDay();
        if (first == NO_DAY || first > today)
            first = today;
        if (first < today - (HISTORY_DAYS - 1))
            first = today - (HISTORY_DAYS - 1);
        period.first = first;
        period.end = today + static_cast<LONG>(limits.daysUntil);
        if (period.end <= today)
            period.end = today + 1;
        return period;
    }
    SYSTEMTIME now = DateOfDay(today);
    DWORD resetDate = limits.resetDate >= LIMIT_RESET_DAY_FIRST && limits.resetDate <= LIMIT_RESET_DAY_LAST
                          ? limits.resetDate
                          : LIMIT_RESET_DAY_FIRST;
    WORD year = now.wYear, month = now.wMonth;
    if (now.wDay < resetDate) {
        // The period began on the reset day of the month before.
        month = month == 1 ? 12 : static_cast<WORD>(month - 1);
        year = now.wMonth == 1 ? static_cast<WORD>(year - 1) : year;
    }
    period.first = ResetDayOn(year, month, resetDate);
    WORD nextYear = month == 12 ? static_cast<WORD>(year + 1) : year;
    WORD nextMonth = month == 12 ? 1 : static_cast<WORD>(month + 1);
    period.end = ResetDayOn(nextYear, nextMonth, resetDate);
    return period;
}

LONG DaysOfData(const UsagePeriod& period, const UsageHistory& history, LONG today)
{
    if (history.Count() == 0)
        return 0;
    LONG first = period.first > history.FirstDay() ? period.first : history.FirstDay();
    return today >= first ? today - first + 1 : 0;
}

UsageForecast ForecastLimit(const DataLimitValues& limits, const UsageHistory& history, ULONGLONG periodDownload,
                            LONG today)
{
    UsageForecast none = {FORECAST_NONE, NO_DAY};
    int inForce = limits.type == LIMIT_MONTHLY || (limits.type == LIMIT_ONE_TIME && limits.daysUntil > 0);
    if (!inForce || today == NO_DAY)
        return none;
    UsagePeriod period = CurrentPeriod(limits, history, today);
    LONG days = DaysOfData(period, history, today);
    if (days < 2)
        return none;
    ULONGLONG limitBytes = DataLimitBytes(limits.limit, limits.unit);
    if (periodDownload >= limitBytes)
        return none;
    LONG first = today - days + 1;
    ULONGLONG used = history.Sum(first, today).download;
    UsageForecast lasts = {limits.type == LIMIT_ONE_TIME ? FORECAST_LASTS_UNTIL_EXPIRY : FORECAST_LASTS_UNTIL_RESET,
                           period.end};
    if (used == 0)
        return lasts;
    ULONGLONG remaining = limitBytes - periodDownload;
    // ceil(remaining / (used / days)) = ceil(remaining * days / used); remaining is below 2^50
    // and days below 2^6, so the product fits.
    ULONGLONG product = remaining * static_cast<ULONGLONG>(days);
    ULONGLONG daysLeft = product / used + (product % used ? 1 : 0);
    if (daysLeft >= static_cast<ULONGLONG>(period.end - today))
        return lasts;
    UsageForecast reached = {FORECAST_LIMIT_REACHED_ON, today + static_cast<LONG>(daysLeft)};
    return reached;
}

WString FormatDay(LONG day, const wchar_t* picture)
{
    WString text;
    text = L"";
    SYSTEMTIME date = DateOfDay(day);
    wchar_t buffer[128];
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &date, picture, buffer, 128, nullptr) > 0)
        text = buffer;
    return text;
}

WString ForecastSentence(StringLoader& strings, const UsageForecast& forecast)
{
    WString sentence;
    sentence = L"";
    UINT id = 0;
    if (forecast.kind == FORECAST_LIMIT_REACHED_ON)
        id = IDS_FORECAST_REACHED_ON;
    else if (forecast.kind == FORECAST_LASTS_UNTIL_RESET)
        id = IDS_FORECAST_LASTS_UNTIL_RESET;
    else if (forecast.kind == FORECAST_LASTS_UNTIL_EXPIRY)
        id = IDS_FORECAST_LASTS_UNTIL_EXPIRY;
    else
        return sentence;
    // The picture belongs to the sentence's language; the month's name comes from the locale.
    WString picture;
    picture = strings.Load(IDS_FORECAST_DATE_PICTURE);
    WString date = FormatDay(forecast.day, picture);
    WString format;
    format = strings.Load(id);
    sentence.Format(format, static_cast<const wchar_t*>(date));
    return sentence;
}

WString ComposeTip(const wchar_t* first, const wchar_t* second, unsigned capacity)
{
    WString tip;
    tip = first ? first : L"";
    if (second && *second) {
        tip.Append(L"\n");
        tip.Append(second);
    }
    if (capacity > 0 && tip.Length() > capacity - 1) {
        unsigned keep = capacity - 1;
        // A high surrogate without its partner would show as a broken character.
        wchar_t lastKept = tip.CharAt(static_cast<int>(keep) - 1);
        if (keep > 0 && lastKept >= 0xD800 && lastKept <= 0xDBFF)
            --keep;
        tip.Truncate(static_cast<int>(keep));
    }
    return tip;
}
