// The five data-limit values the main window holds after start are those stored in the user's
// registry key before start, or their defaults when the key or a value is missing or outside what
// the Data Limit page offers. The test redirects HKEY_CURRENT_USER of this process to a private
// key, so that the real window code reads and writes there and other tests are not disturbed.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "app/MainDialog.h"
#include "support/DialogAnswerer.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/SimulatedModem.h"
#include "support/TestCalendar.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

namespace {

using testsupport::ControlText;
using testsupport::RedirectedUserKey;

DataLimitValues ValuesAfterStart()
{
    DataLimitValues values = {};
    HMODULE product = testsupport::ProductModule();
    EXPECT_NE(nullptr, product);
    if (!product)
        return values;
    {
        MainDialog dialog;
        EXPECT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, DLG_START_HIDDEN, nullptr));
        values = dialog.DataLimit();
        if (dialog.Window())
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
    return values;
}

// The values the main window holds after its start, for what the user's settings held before.
TEST(MainWindowDataLimit, StoredValuesOrTheirDefaultsAreHeldAfterStart)
{
    struct Stored
    {
        const wchar_t* name;
        DWORD value;
    };
    const struct
    {
        const char* what;
        std::vector<Stored> stored;
        DWORD type, resetDate, daysUntil, limit, unit;
    } cases[] = {
        {"nothing stored: the defaults", {}, 0, 1, 1, 5, 1},
        // DataLimitUnit stays missing: its default (GB) applies.
        {"stored before the start",
         {{L"DataLimitType", 2}, {L"DataLimitResetDate", 17}, {L"DataLimitDaysUntil", 45}, {L"DataLimit", 750}},
         2,
         17,
         45,
         750,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RedirectedUserKey user;
        ASSERT_TRUE(user.overridden);
        for (const Stored& value : c.stored)
            user.SetDword(value.name, value.value);
        DataLimitValues values = ValuesAfterStart();
        EXPECT_EQ(c.type, values.type);
        EXPECT_EQ(c.resetDate, values.resetDate);
        EXPECT_EQ(c.daysUntil, values.daysUntil);
        EXPECT_EQ(c.limit, values.limit);
        EXPECT_EQ(c.unit, values.unit);
    }
}

// The text of the selected item of a combo box, "(none)" when nothing is selected.
std::wstring SelectedText(HWND page, int id)
{
    HWND combo = GetDlgItem(page, id);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return L"(none)";
    wchar_t text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

bool GaugeShown(HWND status)
{
    return (GetWindowLongW(GetDlgItem(status, IDC_STATUS_GAUGE), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Values the Data Limit page does not offer, stored before the start: the page shows their
// defaults, the Status page's gauge measures the downloads against the limit the page shows, and
// saving the page unchanged stores what it shows.
TEST(MainWindowDataLimit, StoredValuesOutsideThePageChoicesAreTheirDefaultsEverywhere)
{
    const DWORD LARGEST = 0xFFFFFFFF;
    const struct
    {
        const char* what;
        DataLimitValues stored;  // type, reset day, days until, amount, unit
        const wchar_t *type, *resetDay, *daysUntil, *amount, *unit;
        const wchar_t* gauge;  // empty: hidden
        DataLimitValues saved;
    } cases[] = {
        {"every value past the choices",
         {3, 29, 61, 1000000, 2},
         L"Unlimited",
         L"1",
         L"1",
         L"5",
         L"GB",
         L"",
         {0, 1, 1, 5, 1}},
        // Taken as megabytes, the gauge said 999 % while Save stored gigabytes.
        {"a unit past the choices", {1, 15, 1, 5, 5}, L"Monthly", L"15", L"1", L"5", L"GB", L"50%", {1, 15, 1, 5, 1}},
        {"an amount and a reset day of 0",
         {1, 0, 7, 0, 0},
         L"Monthly",
         L"1",
         L"7",
         L"5",
         L"MB",
         L"999%",
         {1, 1, 7, 5, 0}},
        {"the largest numbers beside a one-time type",
         {2, LARGEST, LARGEST, LARGEST, LARGEST},
         L"One time",
         L"1",
         L"1",
         L"5",
         L"GB",
         L"50%",
         {2, 1, 1, 5, 1}},
        {"a type past the choices beside the largest choices",
         {LARGEST, 28, 60, 999999, 0},
         L"Unlimited",
         L"28",
         L"60",
         L"999999",
         L"MB",
         L"",
         {0, 28, 60, 999999, 0}},
    };
    HMODULE product = testsupport::ProductModule();
    ASSERT_NE(nullptr, product);
    testsupport::ScenarioFile scenario;
    scenario.Write(
        testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Provider=Veromark Mobile\r\n"));
    testsupport::SimulatedModem modem;
    ASSERT_TRUE(modem.Start(1048576, 2560ULL * 1048576));  // half of 5 GB downloaded
    testsupport::calendarNow = testsupport::Date(2026, 12, 3, 10);
    // An amount the page refuses would stop the save with a message box.
    testsupport::MessageBoxAnswers answers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RedirectedUserKey user(L"StoredLimit");
        ASSERT_TRUE(user.overridden);
        user.SetDword(L"DataLimitType", c.stored.type);
        user.SetDword(L"DataLimitResetDate", c.stored.resetDate);
        user.SetDword(L"DataLimitDaysUntil", c.stored.daysUntil);
        user.SetDword(L"DataLimit", c.stored.limit);
        user.SetDword(L"DataLimitUnit", c.stored.unit);
        MainDialog dialog;
        dialog.SetCalendar(testsupport::SetCalendar);
        ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, DLG_START_HIDDEN, nullptr));
        HWND status = dialog.Status().Window();
        ASSERT_NE(nullptr, status);
        // The worker's first pass at start reads the modem.
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return ControlText(status, IDC_STATUS_DOWNLOAD) == L"2560 MB"; }, 10000));
        EXPECT_EQ(*c.gauge != 0, GaugeShown(status));
        if (*c.gauge) {
            EXPECT_EQ(c.gauge, ControlText(status, IDC_STATUS_GAUGE));
        }

        // The Data Limit tab, as a click on it makes it.
        HWND tabs = GetDlgItem(dialog.Window(), IDC_PAGE_TABS);
        SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
        NMHDR header = {tabs, static_cast<UINT_PTR>(IDC_PAGE_TABS), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(dialog.Window(), WM_NOTIFY, IDC_PAGE_TABS, reinterpret_cast<LPARAM>(&header));
        HWND limits = dialog.DataLimitTab().Window();
        ASSERT_NE(nullptr, limits);
        EXPECT_EQ(c.type, SelectedText(limits, IDC_LIMIT_TYPE));
        EXPECT_EQ(c.resetDay, SelectedText(limits, IDC_LIMIT_RESET_DAY));
        EXPECT_EQ(c.daysUntil, SelectedText(limits, IDC_LIMIT_DAYS_UNTIL));
        EXPECT_EQ(c.amount, ControlText(limits, IDC_LIMIT_AMOUNT));
        EXPECT_EQ(c.unit, SelectedText(limits, IDC_LIMIT_UNIT));

        SendMessageW(limits, WM_COMMAND, MAKEWPARAM(IDC_LIMIT_SAVE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(limits, IDC_LIMIT_SAVE)));
        EXPECT_TRUE(answers.Texts().empty());
        EXPECT_EQ(c.saved.type, user.GetDword(L"DataLimitType"));
        EXPECT_EQ(c.saved.resetDate, user.GetDword(L"DataLimitResetDate"));
        EXPECT_EQ(c.saved.daysUntil, user.GetDword(L"DataLimitDaysUntil"));
        EXPECT_EQ(c.saved.limit, user.GetDword(L"DataLimit"));
        EXPECT_EQ(c.saved.unit, user.GetDword(L"DataLimitUnit"));
        // The limit saved is the one the gauge showed.
        dialog.Status().Refresh();
        if (*c.gauge) {
            EXPECT_EQ(c.gauge, ControlText(status, IDC_STATUS_GAUGE));
        }
        SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
}

}  // namespace
