// The usage counter's logic as plain functions: the modem's counter reply, the data limit's
// warning levels and the period handling on set dates.
#include <gtest/gtest.h>

#include "app/CounterReply.h"
#include "app/DataLimit.h"
#include "app/PeriodCount.h"
#include "core/Clock.h"
#include "support/TestCalendar.h"

#include <string>
#include <vector>

namespace {

using testsupport::Date;

DWORD Epoch(const SYSTEMTIME& t) { return static_cast<DWORD>(ToEpoch(t, 0)); }

const ULONGLONG KEEP = 0xDEADDEADDEADDEADULL;  // marks a number that was not read

TEST(CounterReply, RepliesAsTheModemSendsThemAndBroken)
{
    struct
    {
        const char* name;
        std::string bytes;
        int hasColon, numbers;
        ULONGLONG sent, received;
    } const cases[] = {
        {"plain", "\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n", 1, 2, 1024, 2097152},
        {"with echo", "AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n", 1, 2, 1024, 2097152},
        {"no space", "+QGDCNT:5,6\r\n", 1, 2, 5, 6},
        {"line noise before", std::string("\xff\x85#\x01+QGDCNT: 7,8\r\nOK\r\n"), 1, 2, 7, 8},
        {"largest 64-bit", "+QGDCNT: 18446744073709551615,18446744073709551615\r\n", 1, 2, 0xFFFFFFFFFFFFFFFFULL,
         0xFFFFFFFFFFFFFFFFULL},
        {"zeros", "+QGDCNT: 0,0\r\nOK\r\n", 1, 2, 0, 0},
        {"no colon", "+QGDCNT 1024,2048\r\nOK\r\n", 0, 0, KEEP, KEEP},
        {"only OK", "\r\nOK\r\n", 0, 0, KEEP, KEEP},
        {"empty", "", 0, 0, KEEP, KEEP},
        {"one number", "+QGDCNT: 1024\r\nOK\r\n", 1, 1, 1024, KEEP},
        {"garbage after colon", "+QGDCNT: x1,2\r\n", 1, 0, KEEP, KEEP},
        {"garbage colon first", "\x13:\x7f+QGDCNT: 1,2\r\n", 1, 0, KEEP, KEEP},
        {"space before comma", "+QGDCNT: 1 ,2\r\n", 1, 1, 1, KEEP},
        {"sent beyond 64 bits", "+QGDCNT: 18446744073709551616,2\r\n", 1, 0, KEEP, KEEP},
        {"received beyond 64 bits", "+QGDCNT: 3,99999999999999999999999\r\n", 1, 1, 3, KEEP},
        {"negative", "+QGDCNT: -1,-2\r\n", 1, 0, KEEP, KEEP},
        {"split after the comma", "+QGDCNT: 1024,", 1, 1, 1024, KEEP},
        {"split inside the second number", "+QGDCNT: 1024,20971", 1, 1, 1024, KEEP},
        {"split inside the first number", "+QGDCNT: 10", 1, 0, KEEP, KEEP},
        {"front of a split reply, another's rest behind", "AT+QGDCNT?\r\r\n+QGDCNT: 50K\r\n", 1, 0, KEEP, KEEP},
        {"second number run into other bytes", "+QGDCNT: 5,60OK\r\n", 1, 1, 5, KEEP},
        {"NUL ends the text", std::string("+QGDCNT: 1,2\r\n", 14).replace(9, 1, 1, '\0'), 1, 0, KEEP, KEEP},
    };
    for (const auto& c : cases) {
        CounterReply reply = ParseCounterReply(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(c.hasColon, reply.hasColon) << c.name;
        EXPECT_EQ(c.numbers, reply.numbers) << c.name;
        if (c.sent != KEEP) {
            EXPECT_EQ(c.sent, reply.sent) << c.name;
        }
        if (c.received != KEEP) {
            EXPECT_EQ(c.received, reply.received) << c.name;
        }
    }
}

TEST(CounterReply, NeverReadsPastTheCountGiven)
{
    // The count ends the text inside the second number although more digits follow in memory.
    const char bytes[] = "+QGDCNT: 11,22334455\r\n";
    CounterReply cut = ParseCounterReply(bytes, 15);
    EXPECT_EQ(1, cut.numbers);
    EXPECT_EQ(11u, cut.sent);
    // A full buffer without terminator: the line end within the count ends the number.
    char full[16];
    memcpy(full, "+QGDCNT: 1,2345\r", 16);
    CounterReply unterminated = ParseCounterReply(full, sizeof(full));
    EXPECT_EQ(2, unterminated.numbers);
    EXPECT_EQ(2345u, unterminated.received);
    EXPECT_EQ(0, ParseCounterReply(nullptr, 10).hasColon);
}

// Readings of the modem's counter in order, and the period's count after each.
TEST(PeriodCount, EachReadingAddsItsGrowthAndARestartedCounterAddsItself)
{
    const ULONGLONG MB = 1048576;
    const ULONGLONG MAX = 0xFFFFFFFFFFFFFFFFULL;
    struct Step
    {
        char action;  // 'r' reading, 'p' new period or the user's reset, 'z' the modem reset its counter
        ULONGLONG reading;
        ULONGLONG total;
    };
    struct
    {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"the modem's figures while it only grows",
         {{'r', 5 * MB, 5 * MB}, {'r', 7 * MB, 7 * MB}, {'r', 7 * MB, 7 * MB}}},
        {"restarted lower: the new reading adds itself",
         {{'r', 5 * MB, 5 * MB}, {'r', 0, 5 * MB}, {'r', 3 * MB, 8 * MB}, {'r', 4 * MB, 9 * MB}}},
        {"restarted, already past a little", {{'r', 5 * MB, 5 * MB}, {'r', 1 * MB, 6 * MB}}},
        {"a reset the modem takes", {{'r', 5 * MB, 5 * MB}, {'p', 0, 0}, {'z', 0, 0}, {'r', 2 * MB, 2 * MB}}},
        {"a reset the modem refuses: it counts on from where it was",
         {{'r', 5 * MB, 5 * MB}, {'p', 0, 0}, {'r', 7 * MB, 2 * MB}, {'r', 8 * MB, 3 * MB}}},
        {"a reset the modem takes late: the small reading adds itself",
         {{'r', 5 * MB, 5 * MB}, {'p', 0, 0}, {'r', 1 * MB, 1 * MB}}},
        {"no wrap at the top", {{'r', MAX - 1, MAX - 1}, {'r', 5, MAX}, {'r', 10, MAX}}},
        {"the largest reading at once", {{'r', MAX, MAX}}},
    };
    for (const auto& c : cases) {
        PeriodCount count;
        EXPECT_EQ(0, count.IsKnown()) << c.name;
        int step = 0;
        for (const Step& s : c.steps) {
            if (s.action == 'r')
                count.Take(s.reading);
            else if (s.action == 'p')
                count.StartPeriod();
            else
                count.CounterReset();
            EXPECT_EQ(s.total, count.Total()) << c.name << ", step " << step;
            EXPECT_EQ(1, count.IsKnown()) << c.name << ", step " << step;
            ++step;
        }
    }
    // What an earlier run stored is the base, but no figure of this run until read.
    PeriodCount restored;
    restored.Restore(5 * MB, 5 * MB);
    EXPECT_EQ(0, restored.IsKnown());
    restored.Take(2 * MB);
    EXPECT_EQ(7 * MB, restored.Total());
    EXPECT_EQ(1, restored.IsKnown());
}

TEST(DataLimit, BytesOfTheLimitIn64Bits)
{
    EXPECT_EQ(5368709120ULL, DataLimitBytes(5, LIMIT_UNIT_GB));
    EXPECT_EQ(500ULL * 1048576, DataLimitBytes(500, LIMIT_UNIT_MB));
    EXPECT_EQ(0xFFFFFFFFULL * 1073741824ULL, DataLimitBytes(0xFFFFFFFF, LIMIT_UNIT_GB));
    EXPECT_EQ(0u, DataLimitBytes(0, LIMIT_UNIT_GB));
    // Any unit other than GB counts as MB.
    EXPECT_EQ(1048576u, DataLimitBytes(1, 7));
}

TEST(DataLimit, WarningLevels)
{
    const ULONGLONG FIVE_GB = 5368709120ULL;
    struct
    {
        const char* name;
        DataLimitValues values;
        ULONGLONG download;
        int level;
    } const cases[] = {
        {"monthly, exactly 80 %", {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB}, 4294967296ULL, LIMIT_LEVEL_NEARLY_REACHED},
        {"monthly, one byte below 80 %", {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB}, 4294967295ULL, LIMIT_LEVEL_BELOW},
        {"monthly, one byte below the limit",
         {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB},
         FIVE_GB - 1,
         LIMIT_LEVEL_NEARLY_REACHED},
        {"monthly, the limit", {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB}, FIVE_GB, LIMIT_LEVEL_REACHED},
        {"monthly, beyond", {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB}, 0xFFFFFFFFFFFFFFFFULL, LIMIT_LEVEL_REACHED},
        {"monthly, nothing", {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB}, 0, LIMIT_LEVEL_BELOW},
        {"monthly, limit 0", {LIMIT_MONTHLY, 1, 1, 0, LIMIT_UNIT_GB}, 0, LIMIT_LEVEL_REACHED},
        {"monthly, MB", {LIMIT_MONTHLY, 1, 1, 100, LIMIT_UNIT_MB}, 80ULL * 1048576, LIMIT_LEVEL_NEARLY_REACHED},
        {"monthly, MB, one byte below 80 %",
         {LIMIT_MONTHLY, 1, 1, 100, LIMIT_UNIT_MB},
         80ULL * 1048576 - 1,
         LIMIT_LEVEL_BELOW},
        {"unlimited, beyond", {LIMIT_UNLIMITED, 1, 1, 5, LIMIT_UNIT_GB}, FIVE_GB * 2, LIMIT_LEVEL_BELOW},
        {"unlimited, limit 0", {LIMIT_UNLIMITED, 1, 1, 0, LIMIT_UNIT_GB}, 1, LIMIT_LEVEL_BELOW},
        {"one time with days left", {LIMIT_ONE_TIME, 1, 3, 5, LIMIT_UNIT_GB}, FIVE_GB, LIMIT_LEVEL_REACHED},
        {"one time with 0 days", {LIMIT_ONE_TIME, 1, 0, 5, LIMIT_UNIT_GB}, FIVE_GB, LIMIT_LEVEL_BELOW},
        {"one time with 0 days, limit 0", {LIMIT_ONE_TIME, 1, 0, 0, LIMIT_UNIT_GB}, 1, LIMIT_LEVEL_BELOW},
        {"unknown type", {3, 1, 1, 0, LIMIT_UNIT_GB}, 1, LIMIT_LEVEL_BELOW},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, EvaluateLimit(c.download, c.values)) << c.name;
}

TEST(DataLimit, MonthKeysFollowOnAcrossTheYear)
{
    EXPECT_EQ(2026u * 12 + 12, MonthKey(Date(2026, 12, 31)));
    EXPECT_EQ(MonthKey(Date(2026, 12, 1)) + 1, MonthKey(Date(2027, 1, 1)));
    EXPECT_EQ(MonthKey(Date(2027, 1, 15)), MonthKey(Date(2027, 1, 1)));
}

TEST(DataLimit, MonthlyResetOnTheResetDay)
{
    const DWORD NOV = MonthKey(Date(2026, 11, 1));
    const DWORD DEC = MonthKey(Date(2026, 12, 1));
    const DWORD JAN = MonthKey(Date(2027, 1, 1));
    struct
    {
        const char* name;
        DWORD type, resetDate, lastTick;
        SYSTEMTIME now;
        int reset;
        DWORD storedKey;  // 0: nothing stored
    } const cases[] = {
        {"day 14, reset day 15", LIMIT_MONTHLY, 15, DEC, Date(2026, 12, 14, 23, 59, 59), 0, 0},
        {"day 15, reset day 15", LIMIT_MONTHLY, 15, DEC, Date(2026, 12, 15), 1, JAN},
        {"December to January", LIMIT_MONTHLY, 1, DEC, Date(2026, 12, 1), 1, JAN},
        {"after the reset, same month", LIMIT_MONTHLY, 15, JAN, Date(2026, 12, 20), 0, 0},
        {"a month without readings", LIMIT_MONTHLY, 28, NOV, Date(2026, 12, 2), 1, JAN},
        {"next month, before its day", LIMIT_MONTHLY, 15, JAN, Date(2027, 1, 14), 0, 0},
        {"next month, its day", LIMIT_MONTHLY, 15, JAN, Date(2027, 1, 15), 1, JAN + 1},
        {"unlimited resets too", LIMIT_UNLIMITED, 15, DEC, Date(2026, 12, 15), 1, JAN},
        {"never saved", LIMIT_MONTHLY, 1, 0, Date(2026, 12, 15), 0, 0},
        {"one time is no monthly period", LIMIT_ONE_TIME + 1, 1, DEC, Date(2026, 12, 15), 0, 0},
    };
    for (const auto& c : cases) {
        DataLimitValues values = {c.type, c.resetDate, 7, 5, LIMIT_UNIT_GB};
        PeriodStep step = NextLimitPeriod(values, c.lastTick, c.now);
        EXPECT_EQ(c.reset, step.resetCounters) << c.name;
        EXPECT_EQ(c.storedKey != 0 ? 1 : 0, step.storeLastTick) << c.name;
        if (c.storedKey) {
            EXPECT_EQ(c.storedKey, step.lastTick) << c.name;
        }
        EXPECT_EQ(0, step.daysChanged) << c.name;
        EXPECT_EQ(7u, step.daysUntil) << c.name;
    }
}

TEST(DataLimit, MonthKeyFarAheadBecomesTheNextMonthsKey)
{
    const DWORD DEC = MonthKey(Date(2026, 12, 1));
    const DWORD JAN = DEC + 1;
    struct
    {
        const char* name;
        DWORD type, lastTick;
        SYSTEMTIME now;
        DWORD storedKey;  // 0: nothing stored
    } const cases[] = {
        {"one month ahead", LIMIT_MONTHLY, JAN, Date(2026, 12, 20), 0},
        {"two months ahead", LIMIT_MONTHLY, JAN + 1, Date(2026, 12, 20), JAN},
        {"two months ahead, before the reset day", LIMIT_MONTHLY, JAN + 1, Date(2026, 12, 2), JAN},
        {"a clock once set ten years ahead", LIMIT_UNLIMITED, JAN + 120, Date(2026, 12, 20), JAN},
        {"a one-time step time left behind", LIMIT_MONTHLY, Epoch(Date(2026, 11, 20)), Date(2026, 12, 20), JAN},
        {"the largest value", LIMIT_MONTHLY, 0xFFFFFFFF, Date(2026, 12, 20), JAN},
    };
    for (const auto& c : cases) {
        DataLimitValues values = {c.type, 15, 7, 5, LIMIT_UNIT_GB};
        PeriodStep step = NextLimitPeriod(values, c.lastTick, c.now);
        EXPECT_EQ(0, step.resetCounters) << c.name;
        EXPECT_EQ(c.storedKey != 0 ? 1 : 0, step.storeLastTick) << c.name;
        DWORD kept = c.storedKey ? c.storedKey : c.lastTick;
        if (c.storedKey) {
            EXPECT_EQ(c.storedKey, step.lastTick) << c.name;
        }
        // With the key kept or stored, the next reset is on January's reset day, and not before.
        EXPECT_EQ(0, NextLimitPeriod(values, kept, Date(2027, 1, 14, 23, 59, 59)).resetCounters) << c.name;
        PeriodStep reset = NextLimitPeriod(values, kept, Date(2027, 1, 15));
        EXPECT_EQ(1, reset.resetCounters) << c.name;
        EXPECT_EQ(JAN + 1, reset.lastTick) << c.name;
    }
}

TEST(DataLimit, OneTimeCountdown)
{
    const SYSTEMTIME start = Date(2026, 12, 30, 8, 0, 0);
    const DWORD T = Epoch(start);
    struct
    {
        const char* name;
        DWORD daysUntil;
        SYSTEMTIME now;
        int changed;
        DWORD daysAfter;
        int stored;
        DWORD storedTick;
    } const cases[] = {
        {"one second short of a day", 30, Date(2026, 12, 31, 7, 59, 59), 0, 30, 0, 0},
        {"a full day", 30, Date(2026, 12, 31, 8, 0, 0), 1, 29, 1, Epoch(Date(2026, 12, 31, 8, 0, 0))},
        {"25 hours later", 30, Date(2026, 12, 31, 9, 0, 0), 1, 29, 1, Epoch(Date(2026, 12, 31, 9, 0, 0))},
        {"across the year, three days", 30, Date(2027, 1, 2, 8, 30, 0), 1, 27, 1, Epoch(Date(2027, 1, 2, 8, 30, 0))},
        {"more days than left", 2, Date(2027, 1, 9), 1, 0, 1, Epoch(Date(2027, 1, 9))},
        {"0 days stays 0", 0, Date(2027, 1, 2, 8, 0, 0), 1, 0, 1, Epoch(Date(2027, 1, 2, 8, 0, 0))},
        {"clock set back an hour", 30, Date(2026, 12, 30, 7, 0, 0), 0, 30, 1, Epoch(Date(2026, 12, 30, 7, 0, 0))},
        {"clock set back a year", 30, Date(2025, 12, 30, 8, 0, 0), 0, 30, 1, Epoch(Date(2025, 12, 30, 8, 0, 0))},
    };
    for (const auto& c : cases) {
        DataLimitValues values = {LIMIT_ONE_TIME, 15, c.daysUntil, 5, LIMIT_UNIT_GB};
        PeriodStep step = NextLimitPeriod(values, T, c.now);
        EXPECT_EQ(c.changed, step.daysChanged) << c.name;
        EXPECT_EQ(c.daysAfter, step.daysUntil) << c.name;
        EXPECT_EQ(c.stored, step.storeLastTick) << c.name;
        if (c.stored) {
            EXPECT_EQ(c.storedTick, step.lastTick) << c.name;
        }
        EXPECT_EQ(0, step.resetCounters) << c.name;
    }
}

TEST(DataLimit, OneTimeAllowanceSurvivesAClockSetBackThenCountsOnFromThere)
{
    DataLimitValues values = {LIMIT_ONE_TIME, 1, 10, 5, LIMIT_UNIT_GB};
    DWORD tick = Epoch(Date(2026, 6, 10, 12, 0, 0));
    // Back by two days: no step, the step time follows the clock.
    PeriodStep back = NextLimitPeriod(values, tick, Date(2026, 6, 8, 12, 0, 0));
    ASSERT_EQ(1, back.storeLastTick);
    EXPECT_EQ(0, back.daysChanged);
    // A day after the new step time counts one day, not the two days of the old one.
    PeriodStep later = NextLimitPeriod(values, back.lastTick, Date(2026, 6, 9, 12, 0, 0));
    EXPECT_EQ(1, later.daysChanged);
    EXPECT_EQ(9u, later.daysUntil);
    // A calendar time that cannot be converted changes nothing.
    PeriodStep invalid = NextLimitPeriod(values, tick, Date(1969, 1, 1));
    EXPECT_EQ(0, invalid.storeLastTick);
    EXPECT_EQ(0, invalid.daysChanged);
    // Never saved: no countdown.
    PeriodStep never = NextLimitPeriod(values, 0, Date(2026, 6, 9, 12, 0, 0));
    EXPECT_EQ(0, never.storeLastTick);
    EXPECT_EQ(0, never.daysChanged);
}

}  // namespace
