// The period around a day and the forecast of the day the limit is reached at the period's pace,
// with the sentence the History tab and the tray tip show, in the test's locale.
#include <gtest/gtest.h>

#include "app/UsageForecast.h"
#include "support/ProductResources.h"
#include "support/TestCalendar.h"
#include "ui/StringLoader.h"

#include <string>

namespace {

using testsupport::Date;

const ULONGLONG MIB = 1048576;

LONG Day(WORD year, WORD month, WORD day) { return DayNumber(Date(year, month, day)); }

TEST(UsagePeriod, MonthlyFromTheResetDayAndOneTimeUntilItExpires)
{
    UsageHistory none;
    const struct
    {
        DWORD type, resetDate, daysUntil;
        LONG today, first, end;
    } cases[] = {
        {LIMIT_MONTHLY, 1, 0, Day(2027, 1, 10), Day(2027, 1, 1), Day(2027, 2, 1)},
        {LIMIT_MONTHLY, 15, 0, Day(2027, 1, 14), Day(2026, 12, 15), Day(2027, 1, 15)},
        {LIMIT_MONTHLY, 15, 0, Day(2027, 1, 15), Day(2027, 1, 15), Day(2027, 2, 15)},
        {LIMIT_MONTHLY, 28, 0, Day(2027, 12, 31), Day(2027, 12, 28), Day(2028, 1, 28)},
        {LIMIT_UNLIMITED, 3, 0, Day(2027, 3, 2), Day(2027, 2, 3), Day(2027, 3, 3)},
        // Without a history of its start, a one-time period starts today.
        {LIMIT_ONE_TIME, 1, 10, Day(2027, 1, 10), Day(2027, 1, 10), Day(2027, 1, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.resetDate << " " << c.today);
        DataLimitValues limits = {c.type, c.resetDate, c.daysUntil, 1, LIMIT_UNIT_GB};
        UsagePeriod period = CurrentPeriod(limits, none, c.today);
        EXPECT_EQ(c.first, period.first);
        EXPECT_EQ(c.end, period.end);
    }
    // A one-time period from the day the history's period began, or its oldest day.
    UsageHistory history;
    history.Add(Day(2027, 1, 3), 1, 1);
    DataLimitValues oneTime = {LIMIT_ONE_TIME, 1, 5, 1, LIMIT_UNIT_GB};
    EXPECT_EQ(Day(2027, 1, 3), CurrentPeriod(oneTime, history, Day(2027, 1, 10)).first);
    history.StartPeriod(Day(2027, 1, 6), 0, 0);
    EXPECT_EQ(Day(2027, 1, 6), CurrentPeriod(oneTime, history, Day(2027, 1, 10)).first);
    EXPECT_EQ(Day(2027, 1, 15), CurrentPeriod(oneTime, history, Day(2027, 1, 10)).end);
}

struct ForecastCase
{
    const char* what;
    DataLimitValues limits;
    int firstDay;           // of January 2027, the first day with readings
    ULONGLONG perDay;       // downloaded on each day from it to today
    int today;              // of January 2027
    ULONGLONG periodCount;  // what the limit is measured against
    ForecastKind kind;
    LONG day;
};

TEST(UsageForecast, TheDayTheLimitIsReachedAtThePeriodsPace)
{
    const ForecastCase cases[] = {
        // 1 MB a day for 10 days of 24 MB: 14 MB left, 14 days from the 10th.
        {"steady pace",
         {LIMIT_MONTHLY, 1, 0, 24, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         10 * MIB,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 24)},
        // A part of a day rounds up to the whole day it is used up on.
        {"a day begun",
         {LIMIT_MONTHLY, 1, 0, 24, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         10 * MIB + 1,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 24)},
        {"a byte less",
         {LIMIT_MONTHLY, 1, 0, 24, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         10 * MIB - 1,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 25)},
        // Today counts as a whole day: 3 MB over the 1st to the 3rd is 1 MB a day.
        {"three days",
         {LIMIT_MONTHLY, 1, 0, 7, LIMIT_UNIT_MB},
         1,
         MIB,
         3,
         3 * MIB,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 7)},
        // The pace over the days of data only: readings from the 5th, 2 MB a day.
        {"counting began in the period",
         {LIMIT_MONTHLY, 1, 0, 30, LIMIT_UNIT_MB},
         5,
         2 * MIB,
         9,
         10 * MIB,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 19)},
        // 1 MB a day of 1 GB: lasts to the reset day.
        {"a pace that never reaches it",
         {LIMIT_MONTHLY, 1, 0, 1, LIMIT_UNIT_GB},
         1,
         MIB,
         10,
         10 * MIB,
         FORECAST_LASTS_UNTIL_RESET,
         Day(2027, 2, 1)},
        // Exactly used up on the day before the reset day: reached then.
        {"used up the day before the reset",
         {LIMIT_MONTHLY, 1, 0, 31, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         10 * MIB,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 31)},
        {"used up on the reset day",
         {LIMIT_MONTHLY, 1, 0, 32, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         10 * MIB,
         FORECAST_LASTS_UNTIL_RESET,
         Day(2027, 2, 1)},
        {"nothing downloaded",
         {LIMIT_MONTHLY, 1, 0, 5, LIMIT_UNIT_MB},
         1,
         0,
         10,
         0,
         FORECAST_LASTS_UNTIL_RESET,
         Day(2027, 2, 1)},
        // One time, 12 days left on the 10th: expires on the 22nd; 2 MB a day.
        {"one time, reached",
         {LIMIT_ONE_TIME, 1, 12, 30, LIMIT_UNIT_MB},
         1,
         2 * MIB,
         10,
         20 * MIB,
         FORECAST_LIMIT_REACHED_ON,
         Day(2027, 1, 15)},
        {"one time, lasts",
         {LIMIT_ONE_TIME, 1, 12, 100, LIMIT_UNIT_MB},
         1,
         2 * MIB,
         10,
         20 * MIB,
         FORECAST_LASTS_UNTIL_EXPIRY,
         Day(2027, 1, 22)},
        {"one time, expired",
         {LIMIT_ONE_TIME, 1, 0, 30, LIMIT_UNIT_MB},
         1,
         2 * MIB,
         10,
         20 * MIB,
         FORECAST_NONE,
         NO_DAY},
        {"one day of data", {LIMIT_MONTHLY, 1, 0, 24, LIMIT_UNIT_MB}, 10, MIB, 10, MIB, FORECAST_NONE, NO_DAY},
        {"the first day of the period",
         {LIMIT_MONTHLY, 10, 0, 24, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         MIB,
         FORECAST_NONE,
         NO_DAY},
        {"no limit", {LIMIT_UNLIMITED, 1, 0, 24, LIMIT_UNIT_MB}, 1, MIB, 10, 10 * MIB, FORECAST_NONE, NO_DAY},
        {"the limit reached already",
         {LIMIT_MONTHLY, 1, 0, 10, LIMIT_UNIT_MB},
         1,
         MIB,
         10,
         10 * MIB,
         FORECAST_NONE,
         NO_DAY},
    };
    for (const ForecastCase& c : cases) {
        SCOPED_TRACE(c.what);
        UsageHistory history;
        for (int day = c.firstDay; day <= c.today; ++day)
            history.Add(Day(2027, 1, static_cast<WORD>(day)), c.perDay, 1);
        UsageForecast forecast = ForecastLimit(c.limits, history, c.periodCount,
                                               Day(2027, 1, static_cast<WORD>(c.today)));
        EXPECT_EQ(c.kind, forecast.kind);
        EXPECT_EQ(c.day, forecast.day) << "the day as a date: " << DateOfDay(forecast.day).wMonth << "-"
                                       << DateOfDay(forecast.day).wDay;
    }
    // Today counts as a whole day although nothing was downloaded on it yet: 6 MB over the 1st to
    // the 3rd is 2 MB a day, so the 4 MB left of 10 last two more days.
    UsageHistory quietToday;
    quietToday.Add(Day(2027, 1, 1), 3 * MIB, 0);
    quietToday.Add(Day(2027, 1, 2), 3 * MIB, 0);
    quietToday.Add(Day(2027, 1, 3), 0, 0);
    DataLimitValues ten = {LIMIT_MONTHLY, 1, 0, 10, LIMIT_UNIT_MB};
    UsageForecast quiet = ForecastLimit(ten, quietToday, 6 * MIB, Day(2027, 1, 3));
    EXPECT_EQ(FORECAST_LIMIT_REACHED_ON, quiet.kind);
    EXPECT_EQ(Day(2027, 1, 5), quiet.day);
    // No history at all: nothing to forecast from.
    DataLimitValues monthly = {LIMIT_MONTHLY, 1, 0, 24, LIMIT_UNIT_MB};
    EXPECT_EQ(FORECAST_NONE, ForecastLimit(monthly, UsageHistory(), 0, Day(2027, 1, 10)).kind);
}

TEST(UsageForecast, TheSentenceInTheUsersLocale)
{
    StringLoader strings(testsupport::ProductModule());
    const struct
    {
        UsageForecast forecast;
        const wchar_t* sentence;
    } cases[] = {
        {{FORECAST_LIMIT_REACHED_ON, Day(2027, 1, 24)}, L"At this pace you will reach your limit on 24 January."},
        {{FORECAST_LASTS_UNTIL_RESET, Day(2027, 2, 1)},
         L"At this pace your data will last until the reset day, 1 February."},
        {{FORECAST_LASTS_UNTIL_EXPIRY, Day(2027, 12, 31)},
         L"At this pace your data will last until it expires on 31 December."},
        {{FORECAST_NONE, NO_DAY}, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(c.sentence), static_cast<const wchar_t*>(ForecastSentence(strings, c.forecast)));
}

TEST(TrayTip, TheForecastIsTheSecondLineAndTheTipFitsItsField)
{
    std::wstring longLine(200, L'x');
    // A character beyond the 16-bit range (two code units) just at the cut.
    std::wstring straddling = std::wstring(126 - 20, L'y') + L"\xD83D\xDE00" + L"zz";
    const struct
    {
        const wchar_t* second;
        std::wstring tip;
    } cases[] = {
        {L"", L"Veromark 4G Utility"},
        {L"At this pace you will reach your limit on 24 January.",
         L"Veromark 4G Utility\nAt this pace you will reach your limit on 24 January."},
        {longLine.c_str(), (L"Veromark 4G Utility\n" + longLine).substr(0, 127)},
        // 19 + 1 + 106 units, then the pair would take units 127 and 128: it goes whole.
        {straddling.c_str(), L"Veromark 4G Utility\n" + std::wstring(106, L'y')},
    };
    for (const auto& c : cases) {
        std::wstring tip = static_cast<const wchar_t*>(ComposeTip(L"Veromark 4G Utility", c.second, 128));
        EXPECT_EQ(c.tip, tip);
        EXPECT_LE(tip.size(), 127u);
    }
}

}  // namespace
