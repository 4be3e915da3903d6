// The usage counter's steps that need no port: a counter reply taken into the controller with the
// messages it posts, and the period handling against the settings on set dates.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/ModemController.h"
#include "app/UsageCounterWorker.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "support/TestCalendar.h"
#include "support/WineApp.h"
#include "usage/UsageTestSupport.h"

#include <string>
#include <vector>

namespace {

using usagetest::Posted;
using usagetest::Targets;

using testsupport::Date;

class UsageWorkerSteps : public usagetest::UsageWorkerTest
{
protected:
    UsageWorkerSteps() : UsageWorkerTest(L"UsageWorker") {}
    // The length is passed along with the data, so an empty reply arrives as zero bytes.
    void Take(const std::string& reply) { worker.TakeCounterReply(reply.data(), reply.size()); }
    Posted Main(UINT message, WPARAM wParam = 0) { return {targets.MainWindow(), message, wParam}; }
    Posted Status(UINT message, WPARAM wParam = 0) { return {targets.StatusWindow(), message, wParam}; }
};

TEST_F(UsageWorkerSteps, ReplyTakenWithTheWarningsOfItsLevel)
{
    struct
    {
        const char* name;
        std::string reply;
        ULONGLONG upload, download;
        int level;
    } const cases[] = {
        {"below", "\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n", 1024, 2097152, 0},
        {"exactly 80 %", "+QGDCNT: 1,4294967296\r\nOK\r\n", 1, 4294967296ULL, 1},
        {"one byte less", "+QGDCNT: 2,4294967295\r\nOK\r\n", 2, 4294967295ULL, 0},
        {"the limit", "+QGDCNT: 3,5368709120\r\nOK\r\n", 3, 5368709120ULL, 2},
    };
    for (const auto& c : cases) {
        // Each case on its own: a lower reading would otherwise count as the modem's restart.
        SetCounters(0, 0);
        Take(c.reply);
        ULONGLONG up = 0, down = 0;
        Counters(&up, &down);
        EXPECT_EQ(c.upload, up) << c.name;
        EXPECT_EQ(c.download, down) << c.name;
        std::vector<Posted> expected = {Status(MSG_USAGE_CHANGED)};
        if (c.level == 2)
            expected.push_back(Main(MSG_LIMIT_REACHED));
        if (c.level == 1)
            expected.push_back(Main(MSG_LIMIT_NEARLY_REACHED));
        expected.push_back(Status(MSG_LIMIT_LEVEL, c.level));
        EXPECT_EQ(expected, targets.Take()) << c.name;
    }
}

TEST_F(UsageWorkerSteps, ZeroLimitWarnsAtEveryReadingAndNoLimitNever)
{
    limits.limit = 0;
    for (int pass = 0; pass < 2; ++pass) {
        Take("+QGDCNT: 0,0\r\n");
        EXPECT_EQ((std::vector<Posted>{Status(MSG_USAGE_CHANGED), Main(MSG_LIMIT_REACHED), Status(MSG_LIMIT_LEVEL, 2)}),
                  targets.Take());
    }
    limits = {LIMIT_ONE_TIME, 1, 0, 0, LIMIT_UNIT_GB};
    Take("+QGDCNT: 0,99\r\n");
    EXPECT_EQ((std::vector<Posted>{Status(MSG_USAGE_CHANGED), Status(MSG_LIMIT_LEVEL, 0)}), targets.Take());
    limits = {LIMIT_UNLIMITED, 1, 5, 0, LIMIT_UNIT_GB};
    Take("+QGDCNT: 0,99\r\n");
    EXPECT_EQ((std::vector<Posted>{Status(MSG_USAGE_CHANGED), Status(MSG_LIMIT_LEVEL, 0)}), targets.Take());
}

TEST_F(UsageWorkerSteps, BrokenRepliesLeaveWhatTheyDoNotCarry)
{
    SetCounters(11, 22);
    // No colon: nothing changes and nothing is posted.
    Take("garbage\x01\x02\r\nOK\r\n");
    Take("");
    EXPECT_TRUE(targets.Take().empty());
    // One number: only the upload; a number beyond 64 bits is not taken.
    Take("+QGDCNT: 33\r\n");
    // 18446744073709551616 is 2^64, one more than a ULONGLONG holds. The upload before it is still
    // taken, so 44 replaces 33 while the download stays 22.
    Take("+QGDCNT: 44,18446744073709551616\r\n");
    ULONGLONG up = 0, down = 0;
    Counters(&up, &down);
    EXPECT_EQ(44u, up);
    EXPECT_EQ(22u, down);
    // Limit evaluation still follows each reading with a colon, on the kept download.
    std::vector<Posted> posted = targets.Take();
    // Two readings with a colon post two messages each, a usage change and a level. The assertion
    // also guards the index 3 below.
    ASSERT_EQ(4u, posted.size());
    EXPECT_EQ(Status(MSG_LIMIT_LEVEL, 0), posted[3]);
}

TEST_F(UsageWorkerSteps, ReadingDuringAResetRequestDoesNotBringTheOldCountersBack)
{
    Take("+QGDCNT: 100,200\r\n");
    controller.ResetCounters();
    // The reset request is still pending because no pass has sent it to the modem, so the modem's
    // old numbers must not overwrite the zeroed counters.
    Take("+QGDCNT: 100,200\r\n");
    ULONGLONG up = 1, down = 1;
    Counters(&up, &down);
    EXPECT_EQ(0u, up);
    EXPECT_EQ(0u, down);
    EXPECT_EQ(1, ResetRequested());
}

TEST_F(UsageWorkerSteps, MonthlyResetOnTheResetDayStoresTheNextMonth)
{
    limits = {LIMIT_MONTHLY, 15, 1, 5, LIMIT_UNIT_GB};
    // The month key is year * 12 + month, here 24324. Adding one gives 24325, which is also 2027 *
    // 12 + 1, so the step into January needs no special case.
    DWORD december = 2026 * 12 + 12;
    settings.store.Write(SETTING_DATA_LIMIT_LAST_TICK, december);
    testsupport::calendarNow = Date(2026, 12, 14, 23);
    worker.ApplyPeriod();
    EXPECT_EQ(0, ResetRequested());
    EXPECT_EQ(december, settings.store.Read(SETTING_DATA_LIMIT_LAST_TICK));
    testsupport::calendarNow = Date(2026, 12, 15);
    worker.ApplyPeriod();
    EXPECT_EQ(1, ResetRequested());
    EXPECT_EQ(december + 1, settings.store.Read(SETTING_DATA_LIMIT_LAST_TICK));
    // ApplyPeriod only raises the reset request and moves the stored month on; it posts nothing
    // for a monthly reset.
    EXPECT_TRUE(targets.Take().empty());
    // Never saved: nothing happens, nothing is written.
    settings.Remove();
    SetResetRequested(0);
    worker.ApplyPeriod();
    EXPECT_EQ(0, ResetRequested());
    // The fallback 0xBAD comes back only if the value is absent, which tells "not written" from a
    // stored zero.
    EXPECT_EQ(0xBADu, settings.store.ReadInt(SETTING_DATA_LIMIT_LAST_TICK.name, 0xBAD));
}

TEST_F(UsageWorkerSteps, OneTimeCountdownStoresAndTellsTheDataLimitPage)
{
    limits = {LIMIT_ONE_TIME, 1, 30, 5, LIMIT_UNIT_GB};
    DWORD start = static_cast<DWORD>(ToEpoch(Date(2026, 12, 17, 8), 0));
    settings.store.Write(SETTING_DATA_LIMIT_LAST_TICK, start);
    testsupport::calendarNow = Date(2026, 12, 18, 9);  // 25 hours later
    worker.ApplyPeriod();
    EXPECT_EQ(29u, limits.daysUntil);
    EXPECT_EQ(29u, settings.store.Read(SETTING_DATA_LIMIT_DAYS_UNTIL));
    EXPECT_EQ(static_cast<DWORD>(ToEpoch(testsupport::calendarNow, 0)),
              settings.store.Read(SETTING_DATA_LIMIT_LAST_TICK));
    EXPECT_EQ((std::vector<Posted>{{targets.DataLimitWindow(), MSG_DAYS_UNTIL_CHANGED, 0}}), targets.Take());
    // The hour beyond the day is not carried over: 23 hours on, no day is lost.
    testsupport::calendarNow = Date(2026, 12, 19, 8);
    worker.ApplyPeriod();
    EXPECT_EQ(29u, limits.daysUntil);
    EXPECT_TRUE(targets.Take().empty());
    // The clock set back two days: no day is lost, the step time follows the clock.
    testsupport::calendarNow = Date(2026, 12, 16, 9);
    worker.ApplyPeriod();
    EXPECT_EQ(29u, limits.daysUntil);
    EXPECT_EQ(29u, settings.store.Read(SETTING_DATA_LIMIT_DAYS_UNTIL));
    EXPECT_EQ(static_cast<DWORD>(ToEpoch(testsupport::calendarNow, 0)),
              settings.store.Read(SETTING_DATA_LIMIT_LAST_TICK));
    EXPECT_TRUE(targets.Take().empty());
    // A page not created yet: its message is dropped, the values still change.
    targets.dataLimitCreated = false;
    testsupport::calendarNow = Date(2026, 12, 26, 9);
    worker.ApplyPeriod();
    EXPECT_EQ(19u, limits.daysUntil);
    EXPECT_TRUE(targets.Take().empty());
}

TEST(AtPortName, MatchesAnywhereIgnoringCase)
{
    struct
    {
        const wchar_t* name;
        int match;
    } const cases[] = {
        {L"Quectel USB AT Port (COM7)", 1},
        {L"quectel usb at port (COM12)", 1},
        {L"QUECTEL USB AT PORT", 1},
        {L"Modem: Quectel USB AT Port", 1},
        {L"Quectel USB DM Port (COM6)", 0},
        {L"Quectel USB AT", 0},
        {L"COM7", 0},
        {L"", 0},
    };
    // On failure the length of the name is printed, since a wide string does not go into the
    // narrow message stream.
    for (const auto& c : cases)
        EXPECT_EQ(c.match, IsAtPortName(c.name)) << std::wstring(c.name).size();
    EXPECT_EQ(0, IsAtPortName(nullptr));
}

}  // namespace
