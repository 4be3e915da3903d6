// The data limit as a user sets it in the main window built in the test process, with the Mobile
// Broadband stand-in and the simulated modem: the Data Limit tab saves, the worker reads at once,
// and the Status page's gauge and warning line follow without waiting for the minute; "Reset
// Counters" resets the modem's own counters in the pass it starts.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/DataLimitPage.h"
#include "app/MainDialog.h"
#include "core/Clock.h"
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
using testsupport::RedirectedUserKey;

const ULONGLONG MIB = 1048576;

class DataLimitFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.overridden);
        scenario.Write(
            testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Provider=Veromark Mobile\r\n"));
        product = testsupport::ProductModule();
        ASSERT_NE(nullptr, product);
        testsupport::calendarNow = Date(2026, 12, 3, 10);
        dialog.SetCalendar(testsupport::SetCalendar);
    }
    void TearDown() override
    {
        if (dialog.Window()) {
            ULONGLONG start = GetTickCount64();
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
            // The worker is stopped and joined within its bounded exchange.
            EXPECT_LT(GetTickCount64() - start, 3000u);
        }
    }
    void Open() { ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, 0, nullptr)); }
    HWND Status() { return dialog.Status().Window(); }
    HWND Limits() { return dialog.DataLimitTab().Window(); }
    std::wstring StatusText(int id) { return testsupport::ControlText(Status(), id); }
    bool WaitForStatus(int id, const std::wstring& text, DWORD timeoutMs = 5000)
    {
        return testsupport::WaitUntil([&] { return StatusText(id) == text; }, timeoutMs);
    }
    // Picks the tab as a click would: the tab control changes and tells the main window.
    void ShowTab(int index)
    {
        HWND tabs = GetDlgItem(dialog.Window(), IDC_PAGE_TABS);
        SendMessageW(tabs, TCM_SETCURSEL, index, 0);
        NMHDR header = {tabs, static_cast<UINT_PTR>(IDC_PAGE_TABS), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(dialog.Window(), WM_NOTIFY, IDC_PAGE_TABS, reinterpret_cast<LPARAM>(&header));
    }
    void Choose(int id, int index)
    {
        HWND combo = GetDlgItem(Limits(), id);
        SendMessageW(combo, CB_SETCURSEL, index, 0);
        SendMessageW(Limits(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    void Click(HWND page, int id)
    {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }

    RedirectedUserKey user{L"DataLimitFlow"};
    testsupport::ScenarioFile scenario;
    HMODULE product = nullptr;
    MainDialog dialog;
};

TEST_F(DataLimitFlow, WarningLineFollowsTheSavedLimitAndTheResetWithoutAReading)
{
    // No modem port: the worker never reads, yet the warning line must not outlive its cause.
    Open();
    ASSERT_NE(nullptr, Status());
    PostMessageW(Status(), MSG_LIMIT_LEVEL, 2, 0);
    ASSERT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L"You've reached your data limit!"));

    ShowTab(1);
    ASSERT_NE(nullptr, Limits());
    Choose(IDC_LIMIT_TYPE, LIMIT_MONTHLY);
    SetWindowTextW(GetDlgItem(Limits(), IDC_LIMIT_AMOUNT), L"2");
    Click(Limits(), IDC_LIMIT_SAVE);
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L""));
    // Counters never read: no share of the limit to show, and none to warn about.
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_GAUGE, L"\x2014"));
    EXPECT_EQ(2u, dialog.DataLimit().limit);
    EXPECT_EQ(2026u * 12 + 12 + 1, user.GetDword(L"DataLimitLastTick"));

    // Reached again, as a reading would say; back to "Unlimited": nothing to warn about, and no
    // gauge.
    PostMessageW(Status(), MSG_LIMIT_LEVEL, 2, 0);
    ASSERT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L"You've reached your data limit!"));
    Choose(IDC_LIMIT_TYPE, LIMIT_UNLIMITED);
    Click(Limits(), IDC_LIMIT_SAVE);
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L""));
    EXPECT_EQ(0u, user.GetDword(L"DataLimitType"));
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            return !IsWindowVisible(GetDlgItem(Status(), IDC_STATUS_GAUGE)) &&
                   !(GetWindowLongW(GetDlgItem(Status(), IDC_STATUS_GAUGE), GWL_STYLE) & WS_VISIBLE);
        },
        3000));
}

TEST_F(DataLimitFlow, MonthlyOneGigabyteWarnsOnceTheModemCountedPast80Percent)
{
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(3 * MIB, 100 * MIB));
    Open();
    // The worker's first pass runs at start.
    ASSERT_TRUE(WaitForStatus(IDC_STATUS_DOWNLOAD, L"100 MB"));
    EXPECT_EQ(L"3 MB", StatusText(IDC_STATUS_UPLOAD));
    // "Unlimited" by default: no gauge, no warning.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Status(), IDC_STATUS_GAUGE)) &&
                 GetWindowLongW(GetDlgItem(Status(), IDC_STATUS_GAUGE), GWL_STYLE) & WS_VISIBLE);

    ShowTab(1);
    ASSERT_NE(nullptr, Limits());
    Choose(IDC_LIMIT_TYPE, LIMIT_MONTHLY);
    Choose(IDC_LIMIT_UNIT, LIMIT_UNIT_GB);
    SetWindowTextW(GetDlgItem(Limits(), IDC_LIMIT_AMOUNT), L"1");
    // Meanwhile the modem counted on.
    ASSERT_TRUE(modem.SetCounters(4 * MIB, 900 * MIB));
    ULONGLONG saved = GetTickCount64();
    Click(Limits(), IDC_LIMIT_SAVE);
    EXPECT_EQ(1u, user.GetDword(L"DataLimitType"));
    EXPECT_EQ(1u, user.GetDword(L"DataLimit"));
    EXPECT_EQ(1u, user.GetDword(L"DataLimitUnit"));
    EXPECT_EQ(2026u * 12 + 12 + 1, user.GetDword(L"DataLimitLastTick"));

    // One wake-up, not a minute: the new reading against the new limit, and the warning.
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_GAUGE, L"87%", 5000));
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L"You've nearly reached your data limit!", 5000));
    EXPECT_LT(GetTickCount64() - saved, 10000u);
    EXPECT_EQ(L"900 MB", StatusText(IDC_STATUS_DOWNLOAD));
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(
                           SendDlgItemMessageW(Status(), IDC_STATUS_WARNING_ICON, STM_GETIMAGE, IMAGE_ICON, 0)));
    // As the user sees it: the Status tab with the warning.
    ShowWindow(dialog.Window(), SW_SHOW);
    SetForegroundWindow(dialog.Window());
    ShowTab(0);
    RedrawWindow(dialog.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(dialog.Window(), L"datalimit-nearly-reached").empty());

    // Past the whole limit: the next reading says so.
    ASSERT_TRUE(modem.SetCounters(4 * MIB, 1024 * MIB));
    dialog.Controller().WakeWorker();
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L"You've reached your data limit!", 5000));
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_GAUGE, L"100%", 5000));
}

TEST_F(DataLimitFlow, ResetCountersResetsTheModemInThePassItStarts)
{
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(7 * MIB, 70 * MIB));
    Open();
    ASSERT_TRUE(WaitForStatus(IDC_STATUS_DOWNLOAD, L"70 MB"));
    ASSERT_TRUE(modem.ClearCommands());
    Click(Status(), IDC_STATUS_RESET_COUNTERS);
    // At once on the page, before the modem is reset.
    EXPECT_EQ(L"0 MB", StatusText(IDC_STATUS_DOWNLOAD));
    ASSERT_TRUE(modem.WaitForCommands(2, 5000));
    EXPECT_EQ("AT+QGDCNT=0", modem.Commands()[1]);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return modem.Received() == 0; }, 3000));
    EXPECT_EQ(L"0 MB", StatusText(IDC_STATUS_DOWNLOAD));
}

TEST_F(DataLimitFlow, OneTimeCountdownShowsOnTheDataLimitPage)
{
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(0, 0));
    user.SetDword(L"DataLimitType", LIMIT_ONE_TIME);
    user.SetDword(L"DataLimitDaysUntil", 10);
    user.SetDword(L"DataLimitLastTick", static_cast<DWORD>(ToEpoch(Date(2026, 12, 1, 10), 0)));
    Open();
    ShowTab(1);
    ASSERT_NE(nullptr, Limits());
    // Two days since the last step: the first pass takes them off and the page shows it.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            HWND combo = GetDlgItem(Limits(), IDC_LIMIT_DAYS_UNTIL);
            return SendMessageW(combo, CB_GETCURSEL, 0, 0) == 8;
        },
        5000));
    EXPECT_EQ(8u, user.GetDword(L"DataLimitDaysUntil"));
    EXPECT_EQ(8u, dialog.DataLimit().daysUntil);
}

}  // namespace
