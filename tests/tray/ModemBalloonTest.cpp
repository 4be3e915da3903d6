// From the modem to the notification area: the main window built in the test process with the
// Mobile Broadband stand-in and the simulated modem; the usage counter reads past 80 % of a monthly
// limit and the tray is asked for the "nearly reached" balloon once, however often the worker
// warns again.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "app/MainDialog.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/TestCalendar.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"
#include "tray/NotifyRecorder.h"

namespace {

using traytest::NotifyRecorder;

const ULONGLONG MIB = 1048576;

// The balloons the tray was asked for: requests with a balloon text.
size_t BalloonsWithText(const wchar_t* text)
{
    size_t n = 0;
    for (const traytest::NotifyCall& call : NotifyRecorder::calls)
        n += (call.command == NIM_MODIFY && (call.data.uFlags & NIF_INFO) && wcscmp(call.data.szInfo, text) == 0) ? 1
                                                                                                                  : 0;
    return n;
}

TEST(ModemBalloon, TheModemCountsPast80PercentAndTheNearlyReachedBalloonShowsOnce)
{
    testsupport::RedirectedUserKey user{L"ModemBalloon"};
    ASSERT_TRUE(user.overridden);
    // A monthly limit of 1 GB, its period begun this month (the first of December 2026).
    user.SetDword(L"DataLimitType", 1);
    user.SetDword(L"DataLimit", 1);
    user.SetDword(L"DataLimitUnit", 1);
    user.SetDword(L"DataLimitResetDate", 1);
    user.SetDword(L"DataLimitLastTick", 2026u * 12 + 12 + 1);
    testsupport::ScenarioFile scenario;
    scenario.Write(
        testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Provider=Veromark Mobile\r\n"));
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(2 * MIB, 500 * MIB));
    testsupport::calendarNow = testsupport::Date(2026, 12, 3, 10);
    NotifyRecorder::Reset();

    HMODULE product = testsupport::ProductModule();
    ASSERT_NE(nullptr, product);
    {
        MainDialog dialog;
        dialog.SetCalendar(testsupport::SetCalendar);
        dialog.Tray().SetShellFunctions(&NotifyRecorder::Notify, &NotifyRecorder::Pause);
        ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, 0, nullptr));
        HWND status = dialog.Status().Window();
        ASSERT_NE(nullptr, status);
        auto shows = [&](int id, const wchar_t* text) {
            return testsupport::WaitUntil([&] { return testsupport::ControlText(status, id) == text; }, 10000);
        };
        // The first pass at start: below 80 %, no balloon.
        ASSERT_TRUE(shows(IDC_STATUS_DOWNLOAD, L"500 MB"));
        EXPECT_TRUE(NotifyRecorder::calls.empty());

        // The modem counts on; the next pass reads 900 MB of 1024.
        ASSERT_TRUE(modem.SetCounters(3 * MIB, 900 * MIB));
        dialog.Controller().WakeWorker();
        ASSERT_TRUE(shows(IDC_STATUS_DOWNLOAD, L"900 MB"));
        ASSERT_TRUE(testsupport::WaitUntil(
            [] { return BalloonsWithText(L"You've nearly reached your data limit!") == 1; }, 5000));
        EXPECT_EQ(static_cast<DWORD>(NIM_ADD), NotifyRecorder::calls.at(0).command);
        EXPECT_STREQ(L"Veromark 4G Utility", NotifyRecorder::calls.at(0).data.szTip);
        EXPECT_TRUE(shows(IDC_STATUS_WARNING, L"You've nearly reached your data limit!"));

        // Two more passes, each warning again: the throttle lets no second balloon through.
        // Each pass posts its warning before it counts as ended; the warning is handled here.
        for (int pass = 0; pass < 2; ++pass) {
            modem.ClearCommands();
            LONG before = dialog.UsageWorker().CompletedPasses();
            dialog.Controller().WakeWorker();
            ASSERT_TRUE(testsupport::WaitUntil([&] { return dialog.UsageWorker().CompletedPasses() > before; }, 10000));
            EXPECT_GE(modem.Commands().size(), 2u);
            testsupport::PumpMessages();
        }
        EXPECT_EQ(1u, BalloonsWithText(L"You've nearly reached your data limit!"));
        EXPECT_EQ(0u, BalloonsWithText(L"You've reached your data limit!"));
        SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
}

}  // namespace
