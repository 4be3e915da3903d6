// The user's stories with the data limit, on the real program with the simulated modem's AT
// counters on COM7: a monthly limit set on the Data Limit tab, then the gauge, the warning line
// and the notification-area balloon at 80 % and at 100 % of it; and the counters reset from the
// Status tab. Each step's picture is kept under <build>\screenshots\story-limit-*.png.
#include <gtest/gtest.h>

#include "Story.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "resource.h"

#include <string>

using namespace storytest;
using producttest::RunningProgram;
using testsupport::ControlText;
using testsupport::SimulatedModem;
using testsupport::WaitUntil;

namespace {

const unsigned long long MIB = 1048576;
// Of a limit of 1 GB: the first byte count at 80 % (0.8 of 1,073,741,824 is 858,993,459.2), and
// the whole limit.
const unsigned long long EIGHTY_PERCENT_OF_1_GB = 858993460;
const unsigned long long ONE_GB = 1024 * MIB;
const wchar_t NEARLY[] = L"You've nearly reached your data limit!";
const wchar_t REACHED[] = L"You've reached your data limit!";
// The worker reads the modem once a minute of its own accord.
const DWORD WORKER_PASS_MS = 60000;

DWORD CurrentMonthKey()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear * 12u + now.wMonth;
}

bool GaugeShown(HWND status) { return IsWindowVisible(GetDlgItem(status, IDC_STATUS_GAUGE)) != FALSE; }

bool WarningIconShown(HWND status)
{
    return SendDlgItemMessageW(status, IDC_STATUS_WARNING_ICON, STM_GETIMAGE, IMAGE_ICON, 0) != 0;
}

std::wstring SelectedText(HWND page, int id)
{
    return ControlText(page, id);  // a drop-down list's window text is its selected item
}

TEST(DataLimitStory, AMonthlyLimitShowsTheGaugeAndWarnsAt80AndAt100Percent)
{
    KeptSettings settings;
    testsupport::ScenarioFile scenario(L"story-limit");
    scenario.AddHomeNetworkModem();
    SimulatedModem modem;
    ASSERT_TRUE(modem.Start(12 * MIB, EIGHTY_PERCENT_OF_1_GB));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    HWND status = program.StatusPage();

    // The first reading comes at start; without a limit there is no gauge.
    ASSERT_TRUE(Shows(status, IDC_STATUS_DOWNLOAD, L"819 MB", 10000));
    EXPECT_EQ(L"12 MB", ControlText(status, IDC_STATUS_UPLOAD));
    EXPECT_FALSE(GaugeShown(status));
    EXPECT_EQ(L"", ControlText(status, IDC_STATUS_WARNING));
    Screenshot(program.Window(), L"story-limit-1-no-limit-yet");

    // The Data Limit tab as a new user finds it; "Monthly" opens the amount and keeps the day.
    HWND limits = OpenTab(program.Window(), 1, IDC_LIMIT_TYPE);
    ASSERT_NE(nullptr, limits);
    EXPECT_EQ(L"Unlimited", SelectedText(limits, IDC_LIMIT_TYPE));
    EXPECT_EQ(L"5", ControlText(limits, IDC_LIMIT_AMOUNT));
    EXPECT_EQ(L"GB", SelectedText(limits, IDC_LIMIT_UNIT));
    EXPECT_FALSE(Enabled(limits, IDC_LIMIT_AMOUNT));
    ASSERT_TRUE(Choose(limits, IDC_LIMIT_TYPE, 1));
    EXPECT_EQ(L"Monthly", SelectedText(limits, IDC_LIMIT_TYPE));
    EXPECT_TRUE(WaitUntil([&] { return Enabled(limits, IDC_LIMIT_AMOUNT) && Enabled(limits, IDC_LIMIT_UNIT); }, 3000));
    EXPECT_TRUE(Enabled(limits, IDC_LIMIT_RESET_DAY));
    EXPECT_FALSE(Enabled(limits, IDC_LIMIT_DAYS_UNTIL));
    ASSERT_TRUE(Choose(limits, IDC_LIMIT_RESET_DAY, 14));
    EXPECT_EQ(L"15", SelectedText(limits, IDC_LIMIT_RESET_DAY));
    Type(limits, IDC_LIMIT_AMOUNT, L"1");
    Screenshot(program.Window(), L"story-limit-2-monthly-1-GB");

    DWORD monthBefore = CurrentMonthKey();
    Press(limits, IDC_LIMIT_SAVE);
    ASSERT_TRUE(WaitUntil([] { return KeptSettings::Number(L"DataLimitType") == 1; }, 5000));
    DWORD monthAfter = CurrentMonthKey();
    EXPECT_EQ(1u, KeptSettings::Number(L"DataLimit"));
    EXPECT_EQ(1u, KeptSettings::Number(L"DataLimitUnit"));
    EXPECT_EQ(15u, KeptSettings::Number(L"DataLimitResetDate"));
    // The first reset falls on the 15th of next month.
    DWORD lastTick = KeptSettings::Number(L"DataLimitLastTick");
    EXPECT_TRUE(lastTick == monthBefore + 1 || lastTick == monthAfter + 1) << lastTick;

    // Saving reads the modem at once: 80 % of 1 GB used.
    ASSERT_TRUE(testsupport::SelectProductTab(program.Window(), 0));
    EXPECT_TRUE(Shows(status, IDC_STATUS_GAUGE, L"80%"));
    EXPECT_TRUE(GaugeShown(status));
    EXPECT_TRUE(Shows(status, IDC_STATUS_WARNING, NEARLY));
    EXPECT_TRUE(WarningIconShown(status));
    EXPECT_TRUE(WaitForBalloon(program.Id(), NEARLY, 10000));
    Screenshot(nullptr, L"story-limit-3-nearly-reached");

    // The modem counts on to the whole limit; the worker's next pass of its own shows it.
    ASSERT_TRUE(modem.SetCounters(14 * MIB, ONE_GB));
    ULONGLONG counted = GetTickCount64();
    EXPECT_TRUE(Shows(status, IDC_STATUS_DOWNLOAD, L"1024 MB", WORKER_PASS_MS + 10000));
    printf("the worker's pass showed the new counters %lu ms after the modem counted\n",
           static_cast<unsigned long>(GetTickCount64() - counted));
    EXPECT_EQ(L"14 MB", ControlText(status, IDC_STATUS_UPLOAD));
    EXPECT_TRUE(Shows(status, IDC_STATUS_GAUGE, L"100%"));
    EXPECT_TRUE(Shows(status, IDC_STATUS_WARNING, REACHED));
    EXPECT_TRUE(WarningIconShown(status));
    EXPECT_TRUE(WaitForBalloon(program.Id(), REACHED, 10000));
    Screenshot(nullptr, L"story-limit-4-reached");
}

TEST(DataLimitStory, ResetCountersTakesTheGaugeAndTheFiguresBackToZeroAndTheModemToo)
{
    KeptSettings settings;
    // A monthly limit of 1 GB that the user saved before; its first reset is next month.
    const struct
    {
        const wchar_t* name;
        DWORD value;
    } saved[] = {{L"DataLimitType", 1},
                 {L"DataLimit", 1},
                 {L"DataLimitUnit", 1},
                 {L"DataLimitResetDate", 15},
                 {L"DataLimitLastTick", CurrentMonthKey() + 1}};
    for (const auto& value : saved)
        KeptSettings::SetNumber(value.name, value.value);
    testsupport::ScenarioFile scenario(L"story-reset");
    scenario.AddHomeNetworkModem();
    SimulatedModem modem;
    ASSERT_TRUE(modem.Start(40 * MIB, 900 * MIB));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    HWND status = program.StatusPage();
    ASSERT_TRUE(Shows(status, IDC_STATUS_DOWNLOAD, L"900 MB", 10000));
    EXPECT_TRUE(Shows(status, IDC_STATUS_GAUGE, L"87%"));
    EXPECT_TRUE(Shows(status, IDC_STATUS_WARNING, NEARLY));
    Screenshot(program.Window(), L"story-limit-5-before-reset");

    ASSERT_TRUE(modem.ClearCommands());
    // The link taken with the keyboard (the pointer of the display is not the story's to move).
    HWND link = GetDlgItem(status, IDC_STATUS_RESET_COUNTERS);
    PostMessageW(link, WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageW(link, WM_KEYUP, VK_SPACE, 0xC0390001);
    // At once, before the modem has heard of it.
    EXPECT_TRUE(Shows(status, IDC_STATUS_DOWNLOAD, L"0 MB", 2000));
    EXPECT_EQ(L"0 MB", ControlText(status, IDC_STATUS_UPLOAD));
    EXPECT_TRUE(Shows(status, IDC_STATUS_GAUGE, L"0%"));
    EXPECT_TRUE(Shows(status, IDC_STATUS_WARNING, L""));
    EXPECT_FALSE(WarningIconShown(status));

    // The pass the click started resets the modem's own counters and reads them back.
    ASSERT_TRUE(modem.WaitForCommands(4, 5000));
    std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ("AT+QGDCNT=0", commands.at(1));
    EXPECT_EQ("AT+QGDCNT?", commands.at(3));
    EXPECT_EQ(0u, modem.Received());
    EXPECT_EQ(0u, modem.Sent());
    // and the figures stay at zero after it. The pass's end cannot be seen from outside: nothing
    // may change within a second of its last command, well past the moment its result shows.
    Pause(1000);
    EXPECT_EQ(L"0 MB", ControlText(status, IDC_STATUS_DOWNLOAD));
    EXPECT_EQ(L"0 MB", ControlText(status, IDC_STATUS_UPLOAD));
    EXPECT_EQ(L"0%", ControlText(status, IDC_STATUS_GAUGE));
    EXPECT_EQ(L"", ControlText(status, IDC_STATUS_WARNING));
    Screenshot(program.Window(), L"story-limit-6-after-reset");
}

TEST(DataLimitStory, AReplugKeepsTheMonthsCountAndTheLimitIsReachedOnTheWholeOfIt)
{
    KeptSettings settings;
    testsupport::ScenarioFile scenario(L"story-replug");
    scenario.AddHomeNetworkModem();
    SimulatedModem modem;
    ASSERT_TRUE(modem.Start(1 * MIB, 5 * MIB));
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"Disconnected, Home Network"));
    HWND status = program.StatusPage();
    ASSERT_TRUE(Shows(status, IDC_STATUS_DOWNLOAD, L"5 MB", 10000));
    Screenshot(program.Window(), L"story-limit-7-before-replug");

    // The modem is pulled out and plugged in again: it lost its counters and has counted 3 MB
    // since.
    ASSERT_TRUE(modem.Unplug());
    ASSERT_TRUE(modem.SetCounters(0, 3 * MIB));
    ASSERT_TRUE(modem.Plug());

    // A monthly limit of 7 MB, saved now: the worker reads at once.
    HWND limits = OpenTab(program.Window(), 1, IDC_LIMIT_TYPE);
    ASSERT_NE(nullptr, limits);
    ASSERT_TRUE(Choose(limits, IDC_LIMIT_TYPE, 1));
    ASSERT_TRUE(WaitUntil([&] { return Enabled(limits, IDC_LIMIT_AMOUNT); }, 3000));
    Type(limits, IDC_LIMIT_AMOUNT, L"7");
    ASSERT_TRUE(Choose(limits, IDC_LIMIT_UNIT, 0));
    EXPECT_EQ(L"MB", SelectedText(limits, IDC_LIMIT_UNIT));
    Press(limits, IDC_LIMIT_SAVE);
    ASSERT_TRUE(WaitUntil([] { return KeptSettings::Number(L"DataLimitType") == 1; }, 5000));
    EXPECT_EQ(0u, KeptSettings::Number(L"DataLimitUnit"));

    ASSERT_TRUE(testsupport::SelectProductTab(program.Window(), 0));
    EXPECT_TRUE(Shows(status, IDC_STATUS_DOWNLOAD, L"8 MB", 10000)) << "5 MB before the replug and 3 MB after";
    EXPECT_TRUE(Shows(status, IDC_STATUS_GAUGE, L"114%"));
    EXPECT_TRUE(Shows(status, IDC_STATUS_WARNING, REACHED));
    EXPECT_TRUE(WarningIconShown(status));
    EXPECT_TRUE(WaitForBalloon(program.Id(), REACHED, 10000));
    Screenshot(nullptr, L"story-limit-8-replugged-reached");
}

}  // namespace
