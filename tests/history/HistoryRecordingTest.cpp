// The usage counter records each reading's growth on its local day, beside the period's count and
// under the same lock: across midnight, across a period reset (whose totals become the previous
// period's), across a restart of the program and across a restart of the modem's counters; the
// record is stored with the count, and a damaged one is started afresh.
#include <gtest/gtest.h>

#include "app/UsageHistory.h"
#include "support/TestCalendar.h"
#include "usage/UsageTestSupport.h"

#include <string>

namespace {

using testsupport::Date;

const ULONGLONG MIB = 1048576;

LONG Day(WORD year, WORD month, WORD day) { return DayNumber(Date(year, month, day)); }

class HistoryRecording : public usagetest::UsageWorkerTest
{
protected:
    HistoryRecording() : UsageWorkerTest(L"HistoryRecording") {}
    void SetUp() override
    {
        testsupport::calendarNow = Date(2027, 1, 3, 23, 58);
        worker.RestoreCounts();
    }
    // A reading of the modem's counters at the calendar's time, as the worker takes it.
    void Reading(ULONGLONG upload, ULONGLONG download)
    {
        std::string reply = "+QGDCNT: " + std::to_string(upload) + "," + std::to_string(download) + "\r\n\r\nOK\r\n";
        worker.TakeCounterReply(reply.c_str(), reply.size());
    }
    DayUsage On(WORD month, WORD day)
    {
        return ModemController::Shared(controller).History().Day(Day(2027, month, day));
    }
    UsageHistory History() { return ModemController::Shared(controller).History(); }
    UsageHistory Stored()
    {
        WString record;
        settings.store.Read(SETTING_USAGE_HISTORY, record);
        UsageHistory stored;
        EXPECT_EQ(1, stored.Parse(record));
        return stored;
    }
};

TEST_F(HistoryRecording, AcrossMidnightEachDayGetsItsOwnGrowth)
{
    Reading(1 * MIB, 10 * MIB);  // the first reading of the run: the modem's counters so far
    Reading(2 * MIB, 14 * MIB);
    testsupport::calendarNow = Date(2027, 1, 4, 0, 1);
    Reading(3 * MIB, 20 * MIB);
    EXPECT_EQ(14 * MIB, On(1, 3).download);
    EXPECT_EQ(2 * MIB, On(1, 3).upload);
    EXPECT_EQ(6 * MIB, On(1, 4).download);
    EXPECT_EQ(1 * MIB, On(1, 4).upload);
    // Stored with the count, in the same record.
    EXPECT_EQ(6 * MIB, Stored().Day(Day(2027, 1, 4)).download);
    EXPECT_EQ(20 * MIB, settings.store.Read(SETTING_PERIOD_DOWNLOAD));
    // Two days later, a day without readings between.
    testsupport::calendarNow = Date(2027, 1, 6, 9);
    Reading(3 * MIB, 21 * MIB);
    EXPECT_EQ(0u, On(1, 5).download);
    EXPECT_EQ(1 * MIB, On(1, 6).download);
}

TEST_F(HistoryRecording, AClockSetBackAddsToTheCurrentDay)
{
    Reading(0, 5 * MIB);
    testsupport::calendarNow = Date(2027, 1, 4, 8);
    Reading(0, 8 * MIB);
    testsupport::calendarNow = Date(2027, 1, 2, 8);
    Reading(0, 10 * MIB);
    EXPECT_EQ(0u, On(1, 2).download);
    EXPECT_EQ(5 * MIB, On(1, 3).download) << "a past day stays as it was";
    EXPECT_EQ(5 * MIB, On(1, 4).download);
    EXPECT_EQ(Day(2027, 1, 4), History().LastDay());
}

TEST_F(HistoryRecording, APeriodResetKeepsTheDaysAndThePeriodsTotalsAsThePreviousPeriods)
{
    // A monthly limit whose reset falls on the 4th.
    limits.resetDate = 4;
    settings.store.Write(SETTING_DATA_LIMIT_LAST_TICK, 2027 * 12 + 1);
    worker.ApplyPeriod();
    EXPECT_EQ(0, ResetRequested()) << "not yet on the 3rd";
    Reading(2 * MIB, 30 * MIB);
    EXPECT_EQ(0, History().HasPrevious());

    testsupport::calendarNow = Date(2027, 1, 4, 0, 5);
    worker.ApplyPeriod();
    ASSERT_EQ(1, ResetRequested());
    UsageHistory history = History();
    EXPECT_EQ(1, history.HasPrevious());
    EXPECT_EQ(30 * MIB, history.Previous().download);
    EXPECT_EQ(2 * MIB, history.Previous().upload);
    EXPECT_EQ(Day(2027, 1, 4), history.PeriodStart());
    EXPECT_EQ(30 * MIB, history.Day(Day(2027, 1, 3)).download) << "the old period's days stay";
    // The modem was reset: it counts from 0 again, and the new day grows with it.
    {
        ModemController::Shared shared(controller);
        shared.Upload().CounterReset();
        shared.Download().CounterReset();
    }
    Reading(0, 3 * MIB);
    EXPECT_EQ(3 * MIB, On(1, 4).download);
    EXPECT_EQ(30 * MIB, Stored().Previous().download);
    EXPECT_EQ(Day(2027, 1, 4), Stored().PeriodStart());
}

TEST_F(HistoryRecording, AProgramRestartGoesOnWithTheStoredDays)
{
    Reading(1 * MIB, 10 * MIB);
    Reading(1 * MIB, 12 * MIB);
    ASSERT_EQ(12 * MIB, On(1, 3).download);

    // The program ends; the modem counts on meanwhile; a new run starts on the next day.
    testsupport::calendarNow = Date(2027, 1, 4, 10);
    ModemController next;
    UsageCounterWorker nextWorker(next, limits, settings.store, targets);
    nextWorker.SetClock(testsupport::SetCalendar);
    nextWorker.RestoreCounts();
    std::string reply = "+QGDCNT: 1048576,20971520\r\nOK\r\n";
    nextWorker.TakeCounterReply(reply.c_str(), reply.size());
    ModemController::Shared shared(next);
    EXPECT_EQ(12 * MIB, shared.History().Day(Day(2027, 1, 3)).download);
    EXPECT_EQ(8 * MIB, shared.History().Day(Day(2027, 1, 4)).download) << "what the modem counted meanwhile";
    EXPECT_EQ(20 * MIB, shared.DownloadBytes());
}

TEST_F(HistoryRecording, ACounterRestartAddsTheNewCountToTheDay)
{
    Reading(1 * MIB, 10 * MIB);
    // Replugged: the modem lost its counters and has counted 3 MB since.
    Reading(0, 3 * MIB);
    EXPECT_EQ(13 * MIB, On(1, 3).download);
    EXPECT_EQ(1 * MIB, On(1, 3).upload);
    Reading(0, 4 * MIB);
    EXPECT_EQ(14 * MIB, On(1, 3).download);
}

TEST_F(HistoryRecording, ADamagedStoredRecordStartsAfresh)
{
    settings.store.Write(SETTING_USAGE_HISTORY, L"VUH1 20821 0 0 0 0 1 99 99 0BADBAD0");
    ModemController next;
    UsageCounterWorker nextWorker(next, limits, settings.store, targets);
    nextWorker.SetClock(testsupport::SetCalendar);
    nextWorker.RestoreCounts();
    EXPECT_EQ(0, ModemController::Shared(next).History().Count());
    std::string reply = "+QGDCNT: 0,5242880\r\nOK\r\n";
    nextWorker.TakeCounterReply(reply.c_str(), reply.size());
    EXPECT_EQ(5 * MIB, ModemController::Shared(next).History().Day(Day(2027, 1, 3)).download);
    EXPECT_EQ(5 * MIB, Stored().Day(Day(2027, 1, 3)).download) << "and a good record replaces it";
}

}  // namespace
