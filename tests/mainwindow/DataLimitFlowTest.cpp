// The data limit as a user sets it in the main window built in the test process, with the Mobile
// Broadband stand-in: the Data Limit tab saves, and the Status page's gauge and warning line
// follow at once.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/DataLimitPage.h"
#include "app/MainDialog.h"
#include "core/Clock.h"
#include "mainwindow/RedirectedUserKey.h"
#include "mbn/StandIn.h"
#include "support/TestCalendar.h"
#include "support/WineApp.h"

#include <commctrl.h>

#include <string>

namespace {

using mainwindowtest::RedirectedUserKey;
using testsupport::Date;

const ULONGLONG MIB = 1048576;

class DataLimitFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.overridden);
        scenario.Write(standin::Modem(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Provider=Veromark Mobile\r\n"));
        product = LoadLibraryExW(testsupport::ProductExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, product);
        testsupport::calendarNow = Date(2026, 12, 3, 10);
        dialog.SetCalendar(testsupport::SetCalendar);
    }
    void TearDown() override
    {
        if (dialog.Window())
        {
            ULONGLONG start = GetTickCount64();
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
            // The worker is stopped and joined within its bounded exchange.
            EXPECT_LT(GetTickCount64() - start, 3000u);
        }
        if (product)
            FreeLibrary(product);
    }
    void Open() { ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, DLG_START_HIDDEN, nullptr)); }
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
    standin::Scenario scenario;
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
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_GAUGE, L"0%"));
    EXPECT_EQ(2u, dialog.DataLimit().limit);
    EXPECT_EQ(2026u * 12 + 12 + 1, user.GetDword(L"DataLimitLastTick"));

    // A limit of 0 is reached at once; "Reset Counters" cannot change that.
    SetWindowTextW(GetDlgItem(Limits(), IDC_LIMIT_AMOUNT), L"0");
    Click(Limits(), IDC_LIMIT_SAVE);
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L"You've reached your data limit!"));
    Click(Status(), IDC_STATUS_RESET_COUNTERS);
    EXPECT_EQ(L"0 MB", StatusText(IDC_STATUS_DOWNLOAD));
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L"You've reached your data limit!"));

    // Back to "Unlimited": nothing to warn about, and no gauge.
    Choose(IDC_LIMIT_TYPE, LIMIT_UNLIMITED);
    Click(Limits(), IDC_LIMIT_SAVE);
    EXPECT_TRUE(WaitForStatus(IDC_STATUS_WARNING, L""));
    EXPECT_EQ(0u, user.GetDword(L"DataLimitType"));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !IsWindowVisible(GetDlgItem(Status(), IDC_STATUS_GAUGE)) &&
        !(GetWindowLongW(GetDlgItem(Status(), IDC_STATUS_GAUGE), GWL_STYLE) & WS_VISIBLE); }, 3000));
}

}  // namespace
