// A user's three days with a 7 MB monthly limit, on the main window built in the test process with
// the Mobile Broadband stand-in, the simulated modem's traffic on its AT port and the calendar
// set by the test: each day's use shows on the History tab as that day's bar and figures, the
// forecast names the day the limit will be reached at this pace, and once 80 % are used the
// same sentence is the second line of the tray icon's tip. A picture of each step is kept as
// <build>\screenshots\story-history-*.png.
#include <gtest/gtest.h>

#include "app/MainDialog.h"
#include "support/Pixels.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/TestCalendar.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

#include <commctrl.h>

#include <string>

namespace {

using testsupport::Date;

const ULONGLONG KIB = 1024;
const ULONGLONG MIB = 1048576;

// The tray icon's requests answered here: the tip of the icon last added or changed.
std::wstring shownTip;
BOOL WINAPI RecordNotify(DWORD command, NOTIFYICONDATAW* data)
{
    if (command == NIM_ADD || (command == NIM_MODIFY && (data->uFlags & NIF_TIP)))
        shownTip = data->szTip;
    if (command == NIM_DELETE)
        shownTip.clear();
    return TRUE;
}
void NoPause(DWORD) {}

class HistoryStory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.overridden);
        scenario.Write(
            testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Provider=Veromark Mobile\r\n"));
        product = testsupport::ProductModule();
        ASSERT_NE(nullptr, product);
        shownTip.clear();
        dialog.Tray().SetShellFunctions(&RecordNotify, &NoPause);
        dialog.SetCalendar(testsupport::SetCalendar);
    }
    void TearDown() override
    {
        if (dialog.Window())
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
    void ShowTab(int index)
    {
        HWND tabs = GetDlgItem(dialog.Window(), IDC_PAGE_TABS);
        SendMessageW(tabs, TCM_SETCURSEL, index, 0);
        NMHDR header = {tabs, static_cast<UINT_PTR>(IDC_PAGE_TABS), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(dialog.Window(), WM_NOTIFY, IDC_PAGE_TABS, reinterpret_cast<LPARAM>(&header));
    }
    HWND History() { return dialog.HistoryTab().Window(); }
    std::wstring Text(HWND page, int id) { return testsupport::ControlText(page, id); }
    ::testing::AssertionResult Shows(HWND page, int id, const std::wstring& text)
    {
        if (testsupport::WaitUntil([&] { return Text(page, id) == text; }, 5000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "control " << id << " shows " << testing::PrintToString(Text(page, id));
    }
    // A new day: the modem has counted on, and the worker's pass (woken rather than waited a
    // minute for) reads it.
    void NextReading(SYSTEMTIME when, ULONGLONG sent, ULONGLONG received)
    {
        testsupport::calendarNow = when;
        ASSERT_TRUE(modem.SetCounters(sent, received));
        LONG before = dialog.UsageWorker().CompletedPasses();
        dialog.Controller().WakeWorker();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return dialog.UsageWorker().CompletedPasses() > before; }, 5000));
    }
    void Picture(const wchar_t* name)
    {
        RedrawWindow(dialog.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_FALSE(testsupport::SaveSettledScreenshot(dialog.Window(), name).empty())
            << testing::PrintToString(std::wstring(name));
    }

    testsupport::RedirectedUserKey user{L"HistoryStory"};
    testsupport::ScenarioFile scenario;
    testsupport::SimulatedModem modem;
    HMODULE product = nullptr;
    MainDialog dialog;
};

TEST_F(HistoryStory, ThreeDaysWithASevenMegabyteMonthlyLimit)
{
    // Day 1, Monday 4 January, 09:00: 2 MB downloaded so far today.
    testsupport::calendarNow = Date(2027, 1, 4, 9);
    ASSERT_TRUE(modem.Start(256 * KIB, 2 * MIB));
    ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, 0, nullptr));
    ShowWindow(dialog.Window(), SW_SHOWNOACTIVATE);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Text(dialog.Status().Window(), IDC_STATUS_DOWNLOAD) == L"2 MB"; }, 10000));

    // The limit: monthly, from the 4th, 7 MB.
    ShowTab(1);
    HWND limits = dialog.DataLimitTab().Window();
    ASSERT_NE(nullptr, limits);
    auto choose = [&](int id, int index) {
        HWND combo = GetDlgItem(limits, id);
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        SendMessageW(limits, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    };
    choose(IDC_LIMIT_TYPE, LIMIT_MONTHLY);
    choose(IDC_LIMIT_RESET_DAY, 3);
    choose(IDC_LIMIT_UNIT, LIMIT_UNIT_MB);
    SetWindowTextW(GetDlgItem(limits, IDC_LIMIT_AMOUNT), L"7");
    SendMessageW(limits, WM_COMMAND, MAKEWPARAM(IDC_LIMIT_SAVE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(limits, IDC_LIMIT_SAVE)));
    ASSERT_EQ(7u, dialog.DataLimit().limit);
    ASSERT_EQ(4u, dialog.DataLimit().resetDate);

    ShowTab(4);
    HWND history = History();
    ASSERT_NE(nullptr, history);
    EXPECT_TRUE(Shows(history, IDC_HISTORY_DAY, L"Monday 4 January: 2 MB down, < 1 MB up"));
    EXPECT_TRUE(Shows(history, IDC_HISTORY_PERIOD, L"This period: 2 MB down, < 1 MB up"));
    EXPECT_EQ(L"Previous period: not recorded yet", Text(history, IDC_HISTORY_PREVIOUS));
    EXPECT_EQ(L"", Text(history, IDC_HISTORY_FORECAST)) << "one day is no pace yet";
    UsageChart& chart = dialog.HistoryTab().Chart();
    EXPECT_EQ(31, chart.Count()) << "4 January to 3 February";
    EXPECT_EQ(0, chart.Selected());
    Picture(L"story-history-1-first-day");

    // Day 2, Tuesday, 10:00: 2 MB more.
    NextReading(Date(2027, 1, 5, 10), 512 * KIB, 4 * MIB);
    EXPECT_TRUE(Shows(history, IDC_HISTORY_DAY, L"Tuesday 5 January: 2 MB down, < 1 MB up"));
    EXPECT_TRUE(Shows(history, IDC_HISTORY_FORECAST, L"At this pace you will reach your limit on 7 January."));
    EXPECT_TRUE(shownTip.empty()) << "no warning yet, no icon";
    Picture(L"story-history-2-second-day");

    // Day 3, Wednesday, 11:00: 6 MB of 7, past 80 %.
    NextReading(Date(2027, 1, 6, 11), 768 * KIB, 6 * MIB);
    EXPECT_TRUE(Shows(history, IDC_HISTORY_DAY, L"Wednesday 6 January: 2 MB down, < 1 MB up"));
    EXPECT_TRUE(Shows(history, IDC_HISTORY_PERIOD, L"This period: 6 MB down, < 1 MB up"));
    EXPECT_TRUE(Shows(history, IDC_HISTORY_FORECAST, L"At this pace you will reach your limit on 7 January."));
    EXPECT_EQ(2, chart.Selected());
    EXPECT_EQ(L"Wednesday 6 January: 2 MB down, < 1 MB up", std::wstring(chart.AccessibleValue()));
    EXPECT_TRUE(testsupport::WaitUntil([] { return !shownTip.empty(); }, 5000));
    EXPECT_EQ(L"Veromark 4G Utility\nAt this pace you will reach your limit on 7 January.", shownTip);
    Picture(L"story-history-3-third-day-forecast");

    // The user goes back a day with the arrow key: that day's figures, for the eye and the ear.
    SetFocus(chart.Window());
    SendMessageW(chart.Window(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(1, chart.Selected());
    EXPECT_EQ(L"Tuesday 5 January: 2 MB down, < 1 MB up", Text(history, IDC_HISTORY_DAY));
    EXPECT_EQ(L"Tuesday 5 January: 2 MB down, < 1 MB up", std::wstring(chart.AccessibleValue()));
    Picture(L"story-history-4-second-day-selected");

    // The record in the settings holds the three days.
    WString record;
    dialog.Settings().Read(SETTING_USAGE_HISTORY, record);
    UsageHistory stored;
    ASSERT_EQ(1, stored.Parse(record));
    EXPECT_EQ(2 * MIB, stored.Day(DayNumber(Date(2027, 1, 4))).download);
    EXPECT_EQ(2 * MIB, stored.Day(DayNumber(Date(2027, 1, 5))).download);
    EXPECT_EQ(2 * MIB, stored.Day(DayNumber(Date(2027, 1, 6))).download);
}

}  // namespace
