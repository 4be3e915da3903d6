// The days' history as a record of its own: local calendar days as numbers, the growth added to
// its day (across midnight, with the clock set back, past the 62 days kept), the stored record
// and records that are damaged or foreign.
#include <gtest/gtest.h>

#include "app/UsageHistory.h"
#include "support/TestCalendar.h"

#include <string>

namespace {

using testsupport::Date;

const ULONGLONG MIB = 1048576;

LONG Day(WORD year, WORD month, WORD day) { return DayNumber(Date(year, month, day)); }

TEST(DayNumber, CalendarDatesAndBack)
{
    const struct
    {
        WORD year, month, day;
        LONG number;
        WORD weekday;  // 0 Sunday
    } cases[] = {
        {1970, 1, 1, 0, 4},       {1970, 1, 2, 1, 5},     {1972, 2, 29, 789, 2},  {2000, 3, 1, 11017, 3},
        {2026, 12, 31, 20818, 4}, {2027, 1, 1, 20819, 5}, {2027, 1, 3, 20821, 0}, {2028, 2, 29, 21243, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(c.number, Day(c.year, c.month, c.day));
        SYSTEMTIME back = DateOfDay(c.number);
        EXPECT_EQ(c.year, back.wYear);
        EXPECT_EQ(c.month, back.wMonth);
        EXPECT_EQ(c.day, back.wDay);
        EXPECT_EQ(c.weekday, back.wDayOfWeek);
    }
    // Every day of four years goes there and back, one after the other.
    for (LONG day = Day(2026, 1, 1); day < Day(2030, 1, 1); ++day) {
        ASSERT_EQ(day, DayNumber(DateOfDay(day)));
        ASSERT_EQ(day + 1, DayNumber(DateOfDay(day + 1)));
    }
    // The time of day does not matter; a date that is none has no number.
    EXPECT_EQ(Day(2027, 1, 3), DayNumber(Date(2027, 1, 3, 23, 59, 59, 999)));
    EXPECT_EQ(NO_DAY, DayNumber(Date(2027, 2, 29)));
    EXPECT_EQ(NO_DAY, DayNumber(Date(2027, 13, 1)));
    EXPECT_EQ(NO_DAY, DayNumber(Date(1969, 12, 31)));
}

// Growth added on the days given, and what each day holds afterwards.
struct AddCase
{
    const char* what;
    struct Step
    {
        int day;  // days after 2027-01-01
        ULONGLONG download;
        ULONGLONG upload;
    } steps[4];
    int stepCount;
    int lastDay;
    ULONGLONG expected[5][2];  // days 0 to 4 after 2027-01-01
};

TEST(UsageHistory, GrowthGoesToItsDay)
{
    const AddCase cases[] = {
        {"two readings on one day", {{0, 1, 2}, {0, 10, 20}}, 2, 0, {{11, 22}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"across midnight", {{0, 5, 1}, {1, 7, 2}}, 2, 1, {{5, 1}, {7, 2}, {0, 0}, {0, 0}, {0, 0}}},
        {"days without readings count 0", {{0, 5, 1}, {3, 7, 2}}, 2, 3, {{5, 1}, {0, 0}, {0, 0}, {7, 2}, {0, 0}}},
        {"a clock set back adds to the latest day",
         {{0, 5, 1}, {3, 7, 2}, {1, 100, 200}},
         3,
         3,
         {{5, 1}, {0, 0}, {0, 0}, {107, 202}, {0, 0}}},
        {"and after it the days go on",
         {{2, 5, 1}, {0, 3, 3}, {4, 1, 1}},
         3,
         4,
         {{0, 0}, {0, 0}, {8, 4}, {0, 0}, {1, 1}}},
        {"a reading of nothing still makes its day",
         {{0, 5, 1}, {2, 0, 0}},
         2,
         2,
         {{5, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    const LONG first = Day(2027, 1, 1);
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        UsageHistory history;
        for (int i = 0; i < c.stepCount; ++i)
            history.Add(first + c.steps[i].day, c.steps[i].download, c.steps[i].upload);
        EXPECT_EQ(first + c.lastDay, history.LastDay());
        for (int day = 0; day < 5; ++day) {
            EXPECT_EQ(c.expected[day][0], history.Day(first + day).download) << "day " << day;
            EXPECT_EQ(c.expected[day][1], history.Day(first + day).upload) << "day " << day;
        }
    }
}

TEST(UsageHistory, KeepsTheLast62Days)
{
    const LONG first = Day(2027, 1, 1);
    UsageHistory history;
    for (LONG day = 0; day < 70; ++day)
        history.Add(first + day, (day + 1) * MIB, day + 1);
    EXPECT_EQ(HISTORY_DAYS, history.Count());
    EXPECT_EQ(first + 69, history.LastDay());
    EXPECT_EQ(first + 69 - 61, history.FirstDay());
    EXPECT_EQ(0u, history.Day(first + 7).download) << "dropped";
    EXPECT_EQ(9 * MIB, history.Day(first + 8).download) << "the oldest kept";
    EXPECT_EQ(70 * MIB, history.Day(first + 69).download);
    // A jump past the whole record leaves only the new day.
    history.Add(first + 69 + HISTORY_DAYS, 3, 4);
    EXPECT_EQ(1, history.Count());
    EXPECT_EQ(3u, history.Day(first + 69 + HISTORY_DAYS).download);
    EXPECT_EQ(0u, history.Day(first + 69).download);
    // A jump within the record keeps what fits.
    history.Add(first + 69 + HISTORY_DAYS + 61, 5, 6);
    EXPECT_EQ(HISTORY_DAYS, history.Count());
    EXPECT_EQ(3u, history.Day(first + 69 + HISTORY_DAYS).download);
    history.Add(first + 69 + HISTORY_DAYS + 62, 7, 8);
    EXPECT_EQ(0u, history.Day(first + 69 + HISTORY_DAYS).download) << "now the oldest went";
    // A count near its end stays at its largest.
    history.Add(history.LastDay(), 0xFFFFFFFFFFFFFFFFULL, 0);
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFULL, history.Day(history.LastDay()).download);
}

std::wstring Record(const UsageHistory& history)
{
    WString text;
    history.Serialize(text);
    return static_cast<const wchar_t*>(text);
}

// A record body with its right checksum.
std::wstring Signed(const std::wstring& body)
{
    wchar_t sum[16];
    swprintf(sum, 16, L" %08lX", static_cast<unsigned long>(RecordChecksum(body.c_str(), body.size())));
    return body + sum;
}

TEST(UsageHistory, TheRecordReadsBackAsItWasWritten)
{
    const LONG first = Day(2027, 1, 1);
    UsageHistory history;
    history.Add(first, 5 * MIB, 1 * MIB);
    history.Add(first + 2, 0xFFFFFFFFFFFFFFFFULL, 7);
    history.StartPeriod(first + 1, 123456789012ULL, 42);
    std::wstring record = Record(history);
    EXPECT_EQ(Signed(L"VUH1 20821 20821 1 123456789012 42 3 5242880 1048576 0 0 18446744073709551615 7"), record);

    UsageHistory read;
    ASSERT_EQ(1, read.Parse(record.c_str()));
    EXPECT_EQ(record, Record(read));
    EXPECT_EQ(first + 1, read.PeriodStart());
    EXPECT_EQ(1, read.HasPrevious());
    EXPECT_EQ(123456789012ULL, read.Previous().download);
    EXPECT_EQ(5 * MIB, read.Day(first).download);

    // An empty history, and the longest record: 62 days of the largest numbers.
    UsageHistory empty;
    ASSERT_EQ(1, read.Parse(Record(empty).c_str()));
    EXPECT_EQ(0, read.Count());
    EXPECT_EQ(NO_DAY, read.PeriodStart());
    UsageHistory full;
    for (LONG day = 0; day < HISTORY_DAYS; ++day)
        full.Add(first + day, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL);
    full.StartPeriod(first, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL);
    std::wstring longest = Record(full);
    EXPECT_LT(longest.size(), 2700u) << "bounded";
    ASSERT_EQ(1, read.Parse(longest.c_str()));
    EXPECT_EQ(longest, Record(read));
}

TEST(UsageHistory, ADamagedOrForeignRecordIsNotReadAndTheHistoryStartsAfresh)
{
    UsageHistory sample;
    sample.Add(Day(2027, 1, 1), 5, 6);
    std::wstring good = Record(sample);
    std::wstring flipped = good;
    flipped[good.find(L" 5 6") + 1] = L'7';
    std::wstring tooMany = L"VUH1 20819 0 0 0 0 63";
    for (int i = 0; i < 63; ++i)
        tooMany += L" 0 0";
    const struct
    {
        const char* what;
        std::wstring text;
    } cases[] = {
        {"empty", L""},
        {"foreign text", L"hello"},
        {"a figure changed", flipped},
        {"cut short", good.substr(0, good.size() - 3)},
        {"the checksum in lower case", good.substr(0, good.size() - 8) + L"abcdef01"},
        {"another version", Signed(L"VUH2 20819 0 0 0 0 1 5 6")},
        {"a day missing", Signed(L"VUH1 20819 0 0 0 0 2 5 6")},
        {"a day too many", Signed(L"VUH1 20819 0 0 0 0 1 5 6 7 8")},
        {"more days than kept", Signed(tooMany)},
        {"two spaces", Signed(L"VUH1 20819 0 0 0 0 1 5  6")},
        {"a sign", Signed(L"VUH1 20819 0 0 0 0 1 +5 6")},
        {"a leading zero", Signed(L"VUH1 20819 0 0 0 0 1 05 6")},
        {"a number past 64 bits", Signed(L"VUH1 20819 0 0 0 0 1 18446744073709551616 6")},
        {"previous known neither 0 nor 1", Signed(L"VUH1 20819 0 2 0 0 1 5 6")},
        {"more days than since 1970", Signed(L"VUH1 1 0 0 0 0 3 0 0 0 0 0 0")},
        {"a day past the year 9999", Signed(L"VUH1 99999999 0 0 0 0 1 5 6")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UsageHistory history;
        history.Add(Day(2027, 1, 3), 1, 1);
        history.StartPeriod(Day(2027, 1, 3), 1, 1);
        EXPECT_EQ(0, history.Parse(c.text.c_str()));
        EXPECT_EQ(0, history.Count());
        EXPECT_EQ(0, history.HasPrevious());
        EXPECT_EQ(NO_DAY, history.PeriodStart());
        EXPECT_EQ(Record(UsageHistory()), Record(history));
    }
    UsageHistory history;
    EXPECT_EQ(0, history.Parse(nullptr));
    EXPECT_EQ(1, history.Parse(good.c_str())) << "the good record itself reads";
}

}  // namespace
