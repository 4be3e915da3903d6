// The Data limit page built from the product's own template and strings, driven through its real
// controls as a user would, with its settings in a private registry key and its clock set.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/DataLimitPage.h"
#include "app/PageContext.h"
#include "core/Clock.h"
#include "core/CriticalSection.h"
#include "core/SettingsStore.h"
#include "support/DialogAnswerer.h"
#include "support/PrivateSettings.h"
#include "support/ProductResources.h"
#include "support/TestCalendar.h"
#include "support/TestWindows.h"
#include "support/WineApp.h"

#include <string>

namespace {

using testsupport::Resources;


using testsupport::Date;

class FakeHost : public DataLimitPageHost
{
public:
    FakeHost() : settings(L"DataLimitPage") {}
    DataLimitValues& Limits() override { return limits; }
    CriticalSection& LimitLock() override
    {
        if (lockAsked)
            SetEvent(lockAsked);
        return lock;
    }
    const SettingsStore& LimitSettings() override { return settings.store; }
    void LimitSaved() override { ++saved; }
    SolidBrush* ThemedPageBrush() override { return nullptr; }

    DWORD Stored(const wchar_t* name) { return settings.Stored(name); }

    DataLimitValues limits = {0, 1, 1, 5, 1};
    CriticalSection lock;
    HANDLE lockAsked = nullptr;  // set when the page asks for the lock
    testsupport::PrivateSettings settings;
    int saved = 0;
};

class DataLimitPageWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, Resources().module);
        ASSERT_NE(nullptr, parent);
        page.SetClock(testsupport::SetCalendar);
    }
    void TearDown() override
    {
        if (page.Window())
            DestroyWindow(page.Window());
    }
    void Create() { ASSERT_NE(nullptr, page.CreateModeless(Resources().module, IDD_DATA_LIMIT_PAGE, 0, parent)); }
    HWND Item(int id) { return GetDlgItem(page.Window(), id); }
    std::wstring Text(int id) { return testsupport::ControlText(page.Window(), id); }
    bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
    int Selected(int id) { return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
    std::wstring SelectedText(int id)
    {
        int index = Selected(id);
        if (index < 0)
            return L"(none)";
        wchar_t text[64] = {};
        SendMessageW(Item(id), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Picks an item as the user would: the selection changes and the combo box tells the page.
    void Choose(int id, int index)
    {
        SendMessageW(Item(id), CB_SETCURSEL, index, 0);
        SendMessageW(page.Window(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
    }
    void ClickSave()
    {
        SendMessageW(page.Window(), WM_COMMAND, MAKEWPARAM(IDC_LIMIT_SAVE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(IDC_LIMIT_SAVE)));
    }

    testsupport::HostWindow hostWindow;
    FakeHost host;
    DataLimitPage page{host, Resources().strings};
    HWND parent = hostWindow.Window();
};

TEST_F(DataLimitPageWindow, ShowsTheHeldValuesWithTheProductTexts)
{
    host.limits = {LIMIT_ONE_TIME, 15, 30, 750, LIMIT_UNIT_MB};
    Create();
    EXPECT_EQ(L"Limit type", Text(IDC_LIMIT_TYPE_LABEL));
    EXPECT_EQ(L"Monthly reset date", Text(IDC_LIMIT_RESET_DAY_LABEL));
    EXPECT_EQ(L"Days until data expires", Text(IDC_LIMIT_DAYS_UNTIL_LABEL));
    EXPECT_EQ(L"Data limit", Text(IDC_LIMIT_AMOUNT_LABEL));
    EXPECT_EQ(L"Save", Text(IDC_LIMIT_SAVE));
    EXPECT_EQ(L"One time", SelectedText(IDC_LIMIT_TYPE));
    EXPECT_EQ(L"15", SelectedText(IDC_LIMIT_RESET_DAY));
    EXPECT_EQ(L"30", SelectedText(IDC_LIMIT_DAYS_UNTIL));
    EXPECT_EQ(L"MB", SelectedText(IDC_LIMIT_UNIT));
    EXPECT_EQ(L"750", Text(IDC_LIMIT_AMOUNT));
    EXPECT_EQ(3, SendMessageW(Item(IDC_LIMIT_TYPE), CB_GETCOUNT, 0, 0));
    EXPECT_EQ(28, SendMessageW(Item(IDC_LIMIT_RESET_DAY), CB_GETCOUNT, 0, 0));
    EXPECT_EQ(61, SendMessageW(Item(IDC_LIMIT_DAYS_UNTIL), CB_GETCOUNT, 0, 0));
    EXPECT_EQ(2, SendMessageW(Item(IDC_LIMIT_UNIT), CB_GETCOUNT, 0, 0));
    EXPECT_EQ(L"0", [&] {
        wchar_t text[8] = {};
        SendMessageW(Item(IDC_LIMIT_DAYS_UNTIL), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        return std::wstring(text);
    }());
    ShowWindow(page.Window(), SW_SHOW);
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(testsupport::SaveScreenshot(page.Window(), L"datalimit-page").empty());
    // Nothing was stored by showing the page.
    EXPECT_EQ(0xBADu, host.Stored(L"DataLimitType"));
}

TEST_F(DataLimitPageWindow, StoredValuesOutsideTheChoicesSelectNothing)
{
    host.limits = {3, 0, 61, 0, 2};
    Create();
    for (int id : {IDC_LIMIT_TYPE, IDC_LIMIT_RESET_DAY, IDC_LIMIT_DAYS_UNTIL, IDC_LIMIT_UNIT})
        EXPECT_EQ(-1, Selected(id)) << id;
    // A stored 0 stays 0.
    EXPECT_EQ(L"0", Text(IDC_LIMIT_AMOUNT));
    // No type selected counts as "Unlimited".
    EXPECT_TRUE(Enabled(IDC_LIMIT_RESET_DAY));
    EXPECT_FALSE(Enabled(IDC_LIMIT_AMOUNT));
}

TEST_F(DataLimitPageWindow, EachTypeEnablesItsFieldsAtOnce)
{
    struct
    {
        int type;
        bool resetDay, daysUntil, amount;
    } const cases[] = {
        {LIMIT_MONTHLY, true, false, true},
        {LIMIT_ONE_TIME, false, true, true},
        {LIMIT_UNLIMITED, true, false, false},
        {LIMIT_ONE_TIME, false, true, true},
    };
    Create();
    for (const auto& c : cases) {
        Choose(IDC_LIMIT_TYPE, c.type);
        EXPECT_EQ(c.resetDay, Enabled(IDC_LIMIT_RESET_DAY)) << c.type;
        EXPECT_EQ(c.daysUntil, Enabled(IDC_LIMIT_DAYS_UNTIL)) << c.type;
        EXPECT_EQ(c.amount, Enabled(IDC_LIMIT_AMOUNT)) << c.type;
        EXPECT_EQ(c.amount, Enabled(IDC_LIMIT_UNIT)) << c.type;
    }
    // Nothing is stored before Save.
    EXPECT_EQ(0xBADu, host.Stored(L"DataLimitType"));
    EXPECT_EQ(0, host.saved);
}

TEST_F(DataLimitPageWindow, SaveStoresTheValuesAndStartsThePeriod)
{
    struct
    {
        const char* name;
        int type, resetIndex, daysIndex, unit;
        const wchar_t* amount;
        SYSTEMTIME now;
        DWORD lastTick;
    } const cases[] = {
        // Saved on the 3rd with reset day 15: the first reset is on the 15th of next month.
        {"monthly", LIMIT_MONTHLY, 14, 5, LIMIT_UNIT_GB, L"1", Date(2026, 11, 3), 2026 * 12 + 11 + 1},
        {"monthly in December", LIMIT_MONTHLY, 0, 5, LIMIT_UNIT_MB, L"500", Date(2026, 12, 31, 23, 59), 2027 * 12 + 1},
        {"unlimited keeps the monthly reset", LIMIT_UNLIMITED, 27, 0, LIMIT_UNIT_GB, L"5", Date(2026, 6, 20),
         2026 * 12 + 7},
        {"one time starts now", LIMIT_ONE_TIME, 0, 30, LIMIT_UNIT_GB, L"  20 ", Date(2026, 12, 18, 21, 0),
         static_cast<DWORD>(ToEpoch(Date(2026, 12, 18, 21, 0), 0))},
        {"the largest amount", LIMIT_ONE_TIME, 0, 60, LIMIT_UNIT_MB, L"999999", Date(2026, 1, 1),
         static_cast<DWORD>(ToEpoch(Date(2026, 1, 1), 0))},
    };
    Create();
    int saves = 0;
    for (const auto& c : cases) {
        testsupport::calendarNow = c.now;
        Choose(IDC_LIMIT_TYPE, c.type);
        Choose(IDC_LIMIT_RESET_DAY, c.resetIndex);
        Choose(IDC_LIMIT_DAYS_UNTIL, c.daysIndex);
        Choose(IDC_LIMIT_UNIT, c.unit);
        SetWindowTextW(Item(IDC_LIMIT_AMOUNT), c.amount);
        ClickSave();
        EXPECT_EQ(++saves, host.saved) << c.name;
        DWORD amount = std::stoul(c.amount);
        EXPECT_EQ(static_cast<DWORD>(c.type), host.Stored(L"DataLimitType")) << c.name;
        EXPECT_EQ(static_cast<DWORD>(c.resetIndex + 1), host.Stored(L"DataLimitResetDate")) << c.name;
        EXPECT_EQ(static_cast<DWORD>(c.daysIndex), host.Stored(L"DataLimitDaysUntil")) << c.name;
        EXPECT_EQ(amount, host.Stored(L"DataLimit")) << c.name;
        EXPECT_EQ(static_cast<DWORD>(c.unit), host.Stored(L"DataLimitUnit")) << c.name;
        EXPECT_EQ(c.lastTick, host.Stored(L"DataLimitLastTick")) << c.name;
        const DataLimitValues& held = host.limits;
        EXPECT_EQ(static_cast<DWORD>(c.type), held.type) << c.name;
        EXPECT_EQ(static_cast<DWORD>(c.resetIndex + 1), held.resetDate) << c.name;
        EXPECT_EQ(static_cast<DWORD>(c.daysIndex), held.daysUntil) << c.name;
        EXPECT_EQ(amount, held.limit) << c.name;
        EXPECT_EQ(static_cast<DWORD>(c.unit), held.unit) << c.name;
    }
}

TEST_F(DataLimitPageWindow, NothingSelectedSavesTheFallbacks)
{
    host.limits = {7, 0, 99, 5, 9};
    Create();
    testsupport::calendarNow = Date(2026, 3, 10);
    ClickSave();
    EXPECT_EQ(0u, host.Stored(L"DataLimitType"));
    EXPECT_EQ(1u, host.Stored(L"DataLimitResetDate"));
    EXPECT_EQ(1u, host.Stored(L"DataLimitDaysUntil"));
    EXPECT_EQ(1u, host.Stored(L"DataLimitUnit"));
    EXPECT_EQ(2026u * 12 + 4, host.Stored(L"DataLimitLastTick"));
}

struct LockHolder
{
    CriticalSection* lock;
    HANDLE held, release, asked;
    HWND page;
};

DWORD WINAPI HoldLock(void* context)
{
    LockHolder* holder = static_cast<LockHolder*>(context);
    CriticalSectionLock hold(*holder->lock);
    SetEvent(holder->held);
    WaitForSingleObject(holder->release, 10000);
    return 0;
}

// Lets go once the page has asked for the lock and its thread answers no message, held up on the
// lock; after 10 s at the latest.
DWORD WINAPI ReleaseWhenHeldUp(void* context)
{
    LockHolder* holder = static_cast<LockHolder*>(context);
    DWORD started = GetTickCount();
    if (WaitForSingleObject(holder->asked, 10000) == WAIT_OBJECT_0) {
        DWORD_PTR ignored = 0;
        while (GetTickCount() - started < 10000 &&
               SendMessageTimeoutW(holder->page, WM_NULL, 0, 0, SMTO_NORMAL, 100, &ignored))
            continue;
    }
    SetEvent(holder->release);
    return 0;
}

TEST_F(DataLimitPageWindow, SaveWaitsForTheLockTheWorkerHolds)
{
    Create();
    testsupport::calendarNow = Date(2026, 3, 10);
    Choose(IDC_LIMIT_TYPE, LIMIT_MONTHLY);
    LockHolder holder = {&host.lock, CreateEventW(nullptr, TRUE, FALSE, nullptr),
                         CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr),
                         page.Window()};
    host.lockAsked = holder.asked;
    HANDLE thread = CreateThread(nullptr, 0, HoldLock, &holder, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.held, 5000));
    // The click is handled on this thread while the other one holds the lock: it cannot finish
    // before the lock is released.
    PostMessageW(page.Window(), WM_COMMAND, MAKEWPARAM(IDC_LIMIT_SAVE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(IDC_LIMIT_SAVE)));
    HANDLE releaser = CreateThread(nullptr, 0, ReleaseWhenHeldUp, &holder, 0, nullptr);
    testsupport::WaitUntil([&] { return host.saved != 0; }, 15000, 1);
    EXPECT_EQ(1, host.saved);
    EXPECT_EQ(1u, host.Stored(L"DataLimitType"));
    // The type was written only after the holder let go.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(holder.release, 0));
    host.lockAsked = nullptr;
    SetEvent(holder.asked);
    WaitForSingleObject(releaser, 5000);
    WaitForSingleObject(thread, 5000);
    for (HANDLE h : {thread, releaser, holder.held, holder.release, holder.asked})
        CloseHandle(h);
}

TEST_F(DataLimitPageWindow, AmountIsDigitsOnlyAndABadOneIsRefusedWithAMessage)
{
    host.limits = {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB};
    Create();
    // Typing: letters do not get in.
    SetWindowTextW(Item(IDC_LIMIT_AMOUNT), L"");
    for (wchar_t c : std::wstring(L"1x2-3"))
        SendMessageW(Item(IDC_LIMIT_AMOUNT), WM_CHAR, c, 0);
    EXPECT_EQ(L"123", Text(IDC_LIMIT_AMOUNT));
    // Pasted or set texts that are no amount the page takes.
    testsupport::MessageBoxAnswers answers;
    int boxes = 0;
    for (const wchar_t* bad :
         {L"", L"abc", L"12a", L"0", L" 000 ", L"1000000", L"99999999999999999999", L"-1", L"1 2"}) {
        SetWindowTextW(Item(IDC_LIMIT_AMOUNT), bad);
        EXPECT_EQ(0, page.Save());
        ASSERT_TRUE(answers.WaitForBoxes(++boxes, 15000)) << wcslen(bad);
        // Each answer is "<icon>|<text>".
        EXPECT_EQ(L"Please enter the data limit as a whole number from 1 to 999999.", answers.Texts().back().substr(2))
            << wcslen(bad);
        EXPECT_EQ(0, host.saved) << wcslen(bad);
    }
    EXPECT_EQ(0xBADu, host.Stored(L"DataLimit"));
    EXPECT_EQ(0xBADu, host.Stored(L"DataLimitType"));
    EXPECT_EQ(5u, host.limits.limit);
    // "Unlimited" disables the field: what it holds cannot stop the save and the held amount stays.
    Choose(IDC_LIMIT_TYPE, LIMIT_UNLIMITED);
    SetWindowTextW(Item(IDC_LIMIT_AMOUNT), L"abc");
    EXPECT_EQ(1, page.Save());
    EXPECT_EQ(0u, host.Stored(L"DataLimitType"));
    EXPECT_EQ(5u, host.Stored(L"DataLimit"));
}

TEST_F(DataLimitPageWindow, DaysUntilChangedSelectsTheHeldValue)
{
    host.limits = {LIMIT_ONE_TIME, 1, 30, 5, LIMIT_UNIT_GB};
    Create();
    host.limits.daysUntil = 12;
    PostMessageW(page.Window(), MSG_DAYS_UNTIL_CHANGED, 0, 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return SelectedText(IDC_LIMIT_DAYS_UNTIL) == L"12"; }, 3000));
    host.limits.daysUntil = 0;
    PostMessageW(page.Window(), MSG_DAYS_UNTIL_CHANGED, 0, 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return SelectedText(IDC_LIMIT_DAYS_UNTIL) == L"0"; }, 3000));
    // The other fields are left as the user set them.
    EXPECT_EQ(L"One time", SelectedText(IDC_LIMIT_TYPE));
}

TEST(StoredLimit, ValuesOutsideWhatThePageOffersAreTheirDefaults)
{
    const DWORD LARGEST = 0xFFFFFFFF;
    struct
    {
        const char* what;
        bool stored;
        DataLimitValues values;  // as stored
        DataLimitValues read;
    } const cases[] = {
        {"nothing stored", false, {}, {0, 1, 1, 5, 1}},
        {"the smallest choices", true, {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}},
        {"the largest choices", true, {2, 28, 60, 999999, 1}, {2, 28, 60, 999999, 1}},
        {"just past the largest", true, {3, 29, 61, 1000000, 2}, {0, 1, 1, 5, 1}},
        {"below the smallest", true, {1, 0, 0, 0, 0}, {1, 1, 0, 5, 0}},
        {"the largest numbers", true, {LARGEST, LARGEST, LARGEST, LARGEST, LARGEST}, {0, 1, 1, 5, 1}},
    };
    for (const auto& c : cases) {
        testsupport::PrivateSettings settings(L"StoredLimit");
        if (c.stored) {
            ASSERT_TRUE(settings.PutDword(L"DataLimitType", c.values.type));
            ASSERT_TRUE(settings.PutDword(L"DataLimitResetDate", c.values.resetDate));
            ASSERT_TRUE(settings.PutDword(L"DataLimitDaysUntil", c.values.daysUntil));
            ASSERT_TRUE(settings.PutDword(L"DataLimit", c.values.limit));
            ASSERT_TRUE(settings.PutDword(L"DataLimitUnit", c.values.unit));
        }
        DataLimitValues read = ReadDataLimitValues(settings.store);
        EXPECT_EQ(c.read.type, read.type) << c.what;
        EXPECT_EQ(c.read.resetDate, read.resetDate) << c.what;
        EXPECT_EQ(c.read.daysUntil, read.daysUntil) << c.what;
        EXPECT_EQ(c.read.limit, read.limit) << c.what;
        EXPECT_EQ(c.read.unit, read.unit) << c.what;
    }
}

TEST(LimitAmount, Parsing)
{
    struct
    {
        const wchar_t* text;
        int ok;
        DWORD amount;
    } const cases[] = {
        {L"1", 1, 1},  {L"5", 1, 5},   {L" 750 ", 1, 750}, {L"999999", 1, 999999}, {L"000001", 1, 1},
        {L"0", 0, 0},  {L"000", 0, 0}, {L"1000000", 0, 0}, {L"4294967296", 0, 0},  {L"", 0, 0},
        {L"  ", 0, 0}, {L"1.5", 0, 0}, {L"+1", 0, 0},      {L"1e3", 0, 0},         {L"1 2", 0, 0},
    };
    for (const auto& c : cases) {
        DWORD amount = 0xFFFF;
        EXPECT_EQ(c.ok, ParseLimitAmount(c.text, &amount)) << std::wstring(c.text).size();
        if (c.ok) {
            EXPECT_EQ(c.amount, amount);
        }
    }
    EXPECT_EQ(0, ParseLimitAmount(nullptr, nullptr));
}

}  // namespace
