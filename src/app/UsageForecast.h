// The current period as days, and when the data limit will be reached at the period's pace.
//
// The pace is the period's average daily download so far: the downloads recorded from the
// period's first day that the history holds up to and including today, divided by the number of
// those days. Today counts as a whole day although it has only begun, so that the pace is steady
// through a day instead of jumping with every reading after midnight; a forecast needs at least
// two such days. From the period's count (what the limit is measured against) the remaining
// allowance is used up at that pace from tomorrow on: the limit is reached on the day
// today + ceil(remaining / pace), unless that is the reset day (or the day a one-time allowance
// expires) or later, in which case the data lasts until then.
#pragma once

#include <windows.h>

#include "app/DataLimit.h"
#include "app/UsageHistory.h"
#include "text/WString.h"

class StringLoader;

// The days a period takes: `first` to `end` - 1; `end` is the next reset day or the day a one-time
// allowance expires.
struct UsagePeriod
{
    LONG first;
    LONG end;
};

// The period around `today`. Monthly and unlimited: from the last reset day (the limit's reset
// date, this month or the month before) to the next one. One time: from the day the history's
// period began (or the oldest day it holds) to today + the days left; a period of more than
// HISTORY_DAYS days starts HISTORY_DAYS - 1 days before today.
UsagePeriod CurrentPeriod(const DataLimitValues& limits, const UsageHistory& history, LONG today);

enum ForecastKind
{
    FORECAST_NONE = 0,           // no limit in force, fewer than 2 days, or the limit already reached
    FORECAST_LIMIT_REACHED_ON,   // `day` is the day the limit will be reached
    FORECAST_LASTS_UNTIL_RESET,  // the data lasts until the reset day `day`
    FORECAST_LASTS_UNTIL_EXPIRY  // a one-time allowance lasts until it expires on `day`
};

struct UsageForecast
{
    ForecastKind kind;
    LONG day;
};

// The days of data the pace is taken over (see above); 0 without any.
LONG DaysOfData(const UsagePeriod& period, const UsageHistory& history, LONG today);
UsageForecast ForecastLimit(const DataLimitValues& limits, const UsageHistory& history, ULONGLONG periodDownload,
                            LONG today);

// A day in the user's locale with a GetDateFormatEx picture ("d MMMM" gives "24 January" in
// English); empty when it cannot be formatted.
WString FormatDay(LONG day, const wchar_t* picture);
// The forecast's sentence ("At this pace you will reach your limit on 24 January."); empty for
// FORECAST_NONE.
WString ForecastSentence(StringLoader& strings, const UsageForecast& forecast);
// The tray icon's tip: `first`, and `second` on a line of its own when there is one, cut to
// `capacity` - 1 code units without splitting a character.
WString ComposeTip(const wchar_t* first, const wchar_t* second, unsigned capacity);
