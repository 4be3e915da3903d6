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

// Four reads of 500 ms and four writes of 100 ms, with room for a loaded machine.
const ULONGLONG PASS_BOUND_MS = 4 * 500 + 4 * 100 + 1500;
const ULONGLONG MB = 1048576;

TEST_F(UsagePass, AsksWhetherTheModemAnswersThenReadsItsCountersWithItsTwoCommands)
{
    ASSERT_TRUE(modem.Start(1024, 2097152));
    EXPECT_LT(Pass(), PASS_BOUND_MS);
    ULONGLONG up = 0, down = 0;
    Counters(&up, &down);
    EXPECT_EQ(1024u, up);
    EXPECT_EQ(2097152u, down);
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    EXPECT_EQ(L"31", modem.State(L"SavePeriod"));
    EXPECT_EQ((std::vector<Posted>{{targets.StatusWindow(), MSG_USAGE_CHANGED, 0},
                                   {targets.StatusWindow(), MSG_LIMIT_LEVEL, 0}}),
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
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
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
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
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
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    ASSERT_TRUE(modem.ClearCommands());
    testsupport::calendarNow = Date(2026, 12, 15, 0);
    Pass();
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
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
    for (const auto& c : cases) {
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
        ASSERT_TRUE(testsupport::WaitUntil([&] { return modem.State(L"Pending") == L"0"; }, 5000)) << name;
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

TEST_F(UsagePass, CountsNeverReadAreUnknownAndTheLastGoodFiguresOutlastASilentModem)
{
    // No modem, then a modem that takes commands and never answers: nothing read, nothing known.
    Pass();
    ASSERT_TRUE(modem.Start(3 * MB, 4 * MB));
    ASSERT_TRUE(modem.SetFault(L"silent"));
    Pass();
    ULONGLONG up = 1, down = 1;
    int upKnown = 1, downKnown = 1;
    controller.GetCounters(&up, &down, &upKnown, &downKnown);
    EXPECT_EQ(0, upKnown);
    EXPECT_EQ(0, downKnown);
    EXPECT_TRUE(targets.Take().empty()) << "no figure and no warning for counters never read";
    // Good readings, then the modem falls silent: the figures stay what was last read.
    ASSERT_TRUE(modem.Plug());
    Pass();
    ASSERT_TRUE(modem.SetFault(L"silent"));
    ASSERT_TRUE(modem.SetCounters(9 * MB, 9 * MB));
    Pass();
    controller.GetCounters(&up, &down, &upKnown, &downKnown);
    EXPECT_EQ(3 * MB, up);
    EXPECT_EQ(4 * MB, down);
    EXPECT_EQ(1, upKnown);
    EXPECT_EQ(1, downKnown);
}

TEST_F(UsagePass, ThePeriodsCountGoesOnWhenTheModemsCountersStartAgain)
{
    struct
    {
        const char* name;
        ULONGLONG before, after;  // the modem's download counter at two passes
        ULONGLONG count;          // the period's count after the second
    } const cases[] = {
        {"the counter grows", 5 * MB, 7 * MB, 7 * MB},
        {"the modem restarted before it saved: lower", 5 * MB, 3 * MB, 8 * MB},
        {"replugged at 0", 5 * MB, 0, 5 * MB},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(modem.Start(1, c.before)) << c.name;
        SetCounters(0, 0);
        Pass();
        ASSERT_TRUE(modem.SetCounters(1, c.after)) << c.name;
        Pass();
        ULONGLONG down = 0;
        Counters(nullptr, &down);
        EXPECT_EQ(c.count, down) << c.name;
    }
}

TEST_F(UsagePass, ThePeriodsCountOutlastsARestartOfTheProgramWhileTheModemStartedAgain)
{
    ASSERT_TRUE(modem.Start(1 * MB, 5 * MB));
    Pass();
    // The program ends; the modem is power-cycled and has counted 1 MB since.
    ASSERT_TRUE(modem.SetCounters(0, 1 * MB));
    ModemController nextController;
    usagetest::Targets nextTargets;
    UsageCounterWorker next(nextController, limits, settings.store, nextTargets);
    next.SetClock(testsupport::SetCalendar);
    next.RestoreCounts();
    ULONGLONG down = 0;
    int known = 1;
    nextController.GetCounters(nullptr, &down, nullptr, &known);
    EXPECT_EQ(0, known) << "not a figure of this run until the modem is read";
    next.RunPass(port);
    nextController.GetCounters(nullptr, &down, nullptr, &known);
    EXPECT_EQ(6 * MB, down);
    EXPECT_EQ(1, known);
}

TEST_F(UsagePass, ResetTheModemRefusesZeroesTheCountWhichFollowsWhatArrivesAfter)
{
    ASSERT_TRUE(modem.Start(1 * MB, 5 * MB));
    Pass();
    ASSERT_TRUE(modem.SetFault(L"refusereset"));
    controller.ResetCounters();
    ULONGLONG down = 1;
    Counters(nullptr, &down);
    EXPECT_EQ(0u, down) << "zeroed at once";
    // Data keeps arriving while the modem keeps its counters.
    ASSERT_TRUE(modem.SetCounters(1 * MB, 7 * MB));
    ASSERT_TRUE(modem.ClearCommands());
    Pass();
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QGDCNT=0", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    EXPECT_EQ(7 * MB, modem.Received()) << "the modem refused";
    EXPECT_EQ(0, ResetRequested()) << "a refusal is an answer: not asked again at every pass";
    Counters(nullptr, &down);
    EXPECT_EQ(2 * MB, down);
    ASSERT_TRUE(modem.SetCounters(1 * MB, 8 * MB));
    Pass();
    Counters(nullptr, &down);
    EXPECT_EQ(3 * MB, down);
    std::vector<Posted> posted = targets.Take();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ((Posted{targets.StatusWindow(), MSG_LIMIT_LEVEL, 0}), posted.back());
}

// Device nodes of the AT port's name listed before the modem's: a port that does not open and
// one that opens and never answers.
class StalePortNodes
{
public:
    StalePortNodes() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, BUS); }
    ~StalePortNodes() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, BUS); }
    bool Add(const wchar_t* instance, const wchar_t* portName)
    {
        std::wstring node = std::wstring(BUS) + L"\\PORT\\" + instance;
        std::wstring name = std::wstring(L"Quectel USB AT Port (") + portName + L")";
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, node.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
            return false;
        SetText(key, L"ClassGUID", L"{4D36E978-E325-11CE-BFC1-08002BE10318}");
        SetText(key, L"Class", L"Ports");
        SetText(key, L"Service", L"usbser");
        SetText(key, L"FriendlyName", name.c_str());
        HKEY parameters = nullptr;
        LONG status = RegCreateKeyExW(key, L"Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parameters,
                                      nullptr);
        if (status == ERROR_SUCCESS) {
            SetText(parameters, L"PortName", portName);
            RegCloseKey(parameters);
        }
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

private:
    // Sorts before the modem's USB node, so that discovery offers these first.
    static constexpr const wchar_t* BUS = L"System\\CurrentControlSet\\Enum\\ACPI0VEROMARKSTALE";
    static void SetText(HKEY key, const wchar_t* name, const wchar_t* text)
    {
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    }
};

TEST_F(UsagePass, PortsOfTheNameThatDoNotOpenOrDoNotAnswerArePassedOverInTheSamePass)
{
    StalePortNodes nodes;
    ASSERT_TRUE(nodes.Add(L"1", L"COM29"));  // no such port
    ASSERT_TRUE(nodes.Add(L"2", L"COM8"));   // opens, never answers
    ASSERT_TRUE(modem.Start(1024, 2 * MB));
    ASSERT_TRUE(modem.Control(L"DeadPort=1"));
    // Both stale ports come before the modem's in the listing.
    port.EnumeratePorts(nullptr, nullptr);
    std::vector<std::wstring> order;
    for (SerialPortInfo* info = port.Ports().First(); info; info = port.Ports().Next(info))
        if (IsAtPortName(info->friendlyName))
            order.push_back(std::wstring(info->path));
    ASSERT_EQ((std::vector<std::wstring>{L"\\\\.\\COM29", L"\\\\.\\COM8", L"\\\\.\\COM7"}), order);
    Pass();
    ULONGLONG down = 0;
    Counters(nullptr, &down);
    EXPECT_EQ(2 * MB, down);
    EXPECT_EQ((std::vector<std::string>{"AT", "AT+QAUGDCNT=31", "AT+QGDCNT?"}), Commands());
    ASSERT_TRUE(modem.Control(L"DeadPort=0"));
}

TEST_F(UsagePass, WorkerEndsPromptlyInTheMiddleOfAPassAgainstASilentModem)
{
    ASSERT_TRUE(modem.Start(1, 2));
    ASSERT_TRUE(modem.SetFault(L"silent"));
    ASSERT_TRUE(modem.ClearCommands());
    // The pass would go on to every further port of the name: the stop ends it after the
    // exchange under way.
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
    EXPECT_EQ("AT", commands.empty() ? "" : commands[0]);
}

TEST_F(UsagePass, WakeEndsTheWaitAndReadsAtOnce)
{
    ASSERT_TRUE(modem.Start(10, 20));
    ASSERT_EQ(1, StartWorker());
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            ULONGLONG down = 0;
            Counters(nullptr, &down);
            return down == 20;
        },
        5000));
    ASSERT_TRUE(modem.SetCounters(30, 40));
    // Long before the minute is up: the reset wakes the worker, which resets the modem.
    controller.ResetCounters();
    EXPECT_TRUE(modem.WaitForCommands(7, 5000));
    std::vector<std::string> commands = Commands();
    ASSERT_GE(commands.size(), 5u);
    EXPECT_EQ("AT", commands[3]);
    EXPECT_EQ("AT+QGDCNT=0", commands[4]);
    EXPECT_EQ(1, StopWorker());
}

}  // namespace
