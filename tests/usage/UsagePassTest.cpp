// The usage counter against the simulated modem through the real serial port under Wine: the
// polling pass with its three exchanges, the modem's counter reset, the faults a real modem or
// port shows, and how soon the worker thread ends in the middle of a pass.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/ModemController.h"
#include "app/UsageCounterWorker.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "serial/SerialPort.h"
#include "support/SimulatedModem.h"
#include "support/TestCalendar.h"
#include "support/WineApp.h"
#include "usage/UsageTestSupport.h"

#include <string>
#include <vector>

namespace {

using testsupport::Date;
using testsupport::SimulatedModem;
using usagetest::Posted;
using usagetest::Targets;

const ULONGLONG KEPT_UPLOAD = 11;
const ULONGLONG KEPT_DOWNLOAD = 22;

class UsagePass : public usagetest::UsageWorkerTest
{
protected:
    UsagePass() : UsageWorkerTest(L"UsagePass")
    {
        limits.limit = 1;
        port.Initialize();
    }
    ~UsagePass() override { port.Reset(); }
    // One pass as the worker makes it; its duration in milliseconds.
    ULONGLONG Pass()
    {
        ULONGLONG start = GetTickCount64();
        worker.RunPass(port);
        return GetTickCount64() - start;
    }
    // The commands of the last pass, as the modem received them.
    std::vector<std::string> Commands() { return modem.Commands(); }

    SimulatedModem modem;
    SerialPort port;
};

// Three reads of 500 ms and three writes of 100 ms, with room for a loaded machine.
const ULONGLONG PASS_BOUND_MS = 3 * 500 + 3 * 100 + 1500;

TEST_F(UsagePass, ReadsTheModemsCountersWithItsTwoCommands)
{
    ASSERT_TRUE(modem.Start(1024, 2097152));
    EXPECT_LT(Pass(), PASS_BOUND_MS);
    ULONGLONG up = 0, down = 0;
    Counters(&up, &down);
    EXPECT_EQ(1024u, up);
    EXPECT_EQ(2097152u, down);
    EXPECT_EQ((std::vector<std::string>{"AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    EXPECT_EQ(L"31", modem.State(L"SavePeriod"));
    EXPECT_EQ((std::vector<Posted>{{targets.StatusWindow(), MSG_USAGE_CHANGED, 0}, {targets.StatusWindow(), MSG_LIMIT_LEVEL, 0}}),
              targets.Take());
    // Past 80 % of the 1 GB limit: the warning follows in the next pass.
    ASSERT_TRUE(modem.SetCounters(5, 900ULL * 1048576));
    Pass();
    EXPECT_EQ((std::vector<Posted>{{targets.StatusWindow(), MSG_USAGE_CHANGED, 0},
                                   {targets.MainWindow(), MSG_LIMIT_NEARLY_REACHED, 0},
                                   {targets.StatusWindow(), MSG_LIMIT_LEVEL, 1}}),
              targets.Take());
}

TEST_F(UsagePass, ResetRequestResetsTheModemFirst)
{
    ASSERT_TRUE(modem.Start(5000, 6000));
    controller.ResetCounters();
    Pass();
    EXPECT_EQ((std::vector<std::string>{"AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    EXPECT_EQ(0, ResetRequested());
    EXPECT_EQ(0u, modem.Received());
    ULONGLONG up = 1, down = 1;
    Counters(&up, &down);
    EXPECT_EQ(0u, up);
    EXPECT_EQ(0u, down);
}

TEST_F(UsagePass, ResetThatReachesNoModemIsSentAgainInTheNextPass)
{
    ASSERT_TRUE(modem.Start(5000, 6000));
    ASSERT_TRUE(modem.SetFault(L"unplug"));
    controller.ResetCounters();
    Pass();
    EXPECT_EQ(1, ResetRequested());
    ASSERT_TRUE(modem.Plug());
    ASSERT_TRUE(modem.ClearCommands());
    Pass();
    EXPECT_EQ((std::vector<std::string>{"AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    EXPECT_EQ(0, ResetRequested());
    EXPECT_EQ(0u, modem.Received());
}

TEST_F(UsagePass, MonthlyResetDayResetsTheModemInTheSamePass)
{
    ASSERT_TRUE(modem.Start(5000, 6000));
    limits.resetDate = 15;
    settings.store.Write(SETTING_DATA_LIMIT_LAST_TICK, MonthKey(Date(2026, 12, 1)));
    testsupport::calendarNow = Date(2026, 12, 14, 12);
    Pass();
    EXPECT_EQ((std::vector<std::string>{"AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    ASSERT_TRUE(modem.ClearCommands());
    testsupport::calendarNow = Date(2026, 12, 15, 0);
    Pass();
    EXPECT_EQ((std::vector<std::string>{"AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    EXPECT_EQ(MonthKey(Date(2027, 1, 1)), settings.store.Read(SETTING_DATA_LIMIT_LAST_TICK));
    ULONGLONG down = 1;
    Counters(nullptr, &down);
    EXPECT_EQ(0u, down);
}

TEST_F(UsagePass, FaultsLeaveTheCountersAndTheNextPassRecovers)
{
    struct
    {
        const wchar_t* fault;
        ULONGLONG upload, download;  // after the faulty pass
        bool posts;                  // a reply with a colon arrived
    } const cases[] = {
        {L"silent", KEPT_UPLOAD, KEPT_DOWNLOAD, false},
        {L"garbage", KEPT_UPLOAD, KEPT_DOWNLOAD, false},  // a NUL byte ends the text before any colon
        {L"nocolon", KEPT_UPLOAD, KEPT_DOWNLOAD, false},
        {L"onenumber", 500, KEPT_DOWNLOAD, true},
        {L"huge", KEPT_UPLOAD, KEPT_DOWNLOAD, true},
        {L"split", KEPT_UPLOAD, KEPT_DOWNLOAD, true},
        {L"slow", KEPT_UPLOAD, KEPT_DOWNLOAD, false},
        {L"unplug", KEPT_UPLOAD, KEPT_DOWNLOAD, false},
        {L"busy", KEPT_UPLOAD, KEPT_DOWNLOAD, false},
    };
    ASSERT_TRUE(modem.Start(500, 600));
    for (const auto& c : cases)
    {
        std::string name(c.fault, c.fault + wcslen(c.fault));
        SetCounters(KEPT_UPLOAD, KEPT_DOWNLOAD);
        ASSERT_TRUE(modem.SetFault(c.fault)) << name;
        targets.Take();
        EXPECT_LT(Pass(), PASS_BOUND_MS) << name;
        ULONGLONG up = 0, down = 0;
        Counters(&up, &down);
        EXPECT_EQ(c.upload, up) << name;
        EXPECT_EQ(c.download, down) << name;
        std::vector<Posted> posted = targets.Take();
        if (!c.posts) {
            EXPECT_TRUE(posted.empty()) << name;
        }
        // Back to a healthy modem: the next pass reads it again.
        ASSERT_TRUE(modem.Plug()) << name;
        // A reply still on its way from the faulty pass arrives before the next one, whose first
        // exchange drops it unread.
        Sleep(1600);
        Pass();
        Counters(&up, &down);
        EXPECT_EQ(500u, up) << name;
        EXPECT_EQ(600u, down) << name;
    }
}

TEST_F(UsagePass, NoModemPortNoReading)
{
    // The modem not running: its port is not there to be opened.
    SetCounters(KEPT_UPLOAD, 0);
    EXPECT_LT(Pass(), PASS_BOUND_MS);
    ULONGLONG up = 0;
    Counters(&up, nullptr);
    EXPECT_EQ(KEPT_UPLOAD, up);
    EXPECT_TRUE(targets.Take().empty());
}

TEST_F(UsagePass, WorkerEndsPromptlyInTheMiddleOfAPassAgainstASilentModem)
{
    ASSERT_TRUE(modem.Start(1, 2));
    ASSERT_TRUE(modem.SetFault(L"silent"));
    ASSERT_TRUE(modem.ClearCommands());
    // A pass of all three exchanges: without the stop between them it would take 1.8 s.
    SetResetRequested(1);
    ASSERT_EQ(1, StartWorker());
    // The first pass starts at once: its first command reaches the modem.
    ASSERT_TRUE(modem.WaitForCommands(1, 5000));
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(1, StopWorker());
    // At most the exchange under way: one write and one read.
    EXPECT_LT(GetTickCount64() - start, 100u + 500u + 400u);
    // What is left of the pass under way is left out, and no pass follows.
    std::vector<std::string> commands = Commands();
    EXPECT_LE(commands.size(), 2u);
    EXPECT_EQ("AT+QGDCNT=0", commands.empty() ? "" : commands[0]);
}

TEST_F(UsagePass, WakeEndsTheWaitAndReadsAtOnce)
{
    ASSERT_TRUE(modem.Start(10, 20));
    ASSERT_EQ(1, StartWorker());
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        ULONGLONG down = 0;
        Counters(nullptr, &down);
        return down == 20;
    }, 5000));
    ASSERT_TRUE(modem.SetCounters(30, 40));
    // Long before the minute is up: the reset wakes the worker, which resets the modem.
    controller.ResetCounters();
    EXPECT_TRUE(modem.WaitForCommands(5, 5000));
    std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ("AT+QGDCNT=0", commands[2]);
    EXPECT_EQ(1, StopWorker());
}

}  // namespace
