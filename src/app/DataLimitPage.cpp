#include "app/DataLimitPage.h"

#include "app/AppMessages.h"
#include "app/PageContext.h"
#include "core/Clock.h"
#include "core/CriticalSection.h"
#include "core/SettingsStore.h"
#include "ui/SolidBrush.h"

namespace {

const DWORD TYPE_COUNT = 3;
const DWORD UNIT_COUNT = 2;

int IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

int ParseLimitAmount(const wchar_t* text, DWORD* amount)
{
    if (!text)
        return 0;
    while (IsBlank(*text))
        ++text;
    DWORD value = 0;
    unsigned digits = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        // Checked at every digit, so the value never grows past 32 bits.
        value = value * 10 + static_cast<DWORD>(*text - L'0');
        ++digits;
        if (value > LIMIT_AMOUNT_MAX)
            return 0;
    }
    while (IsBlank(*text))
        ++text;
    if (digits == 0 || *text != L'\0' || value < LIMIT_AMOUNT_MIN)
        return 0;
    if (amount)
        *amount = value;
    return 1;
}

DataLimitPage::DataLimitPage(DataLimitPageHost& host, StringLoader& strings)
    : host(host), strings(strings), calendar(LocalCalendarTime)
{
}

DataLimitPage::~DataLimitPage() {}

void DataLimitPage::SelectIfInRange(ListControl& list, DWORD index, DWORD count)
{
    list.Select(index < count ? static_cast<int>(index) : -1);
}

DWORD DataLimitPage::SelectedData(ListControl& list, DWORD fallback)
{
    LPARAM data = 0;
    if (!list.GetSelection(nullptr, nullptr, &data))
        return fallback;
    return static_cast<DWORD>(data);
}

int DataLimitPage::OnInitDialog()
{
    const DataLimitValues& limits = host.Limits();
    typeList.Attach(GetItemWindow(IDC_LIMIT_TYPE), LIST_KIND_COMBO_BOX);
    typeList.AddItem(strings.Load(IDS_LIMIT_UNLIMITED), LIMIT_UNLIMITED);
    typeList.AddItem(strings.Load(IDS_LIMIT_MONTHLY), LIMIT_MONTHLY);
    typeList.AddItem(strings.Load(IDS_LIMIT_ONE_TIME), LIMIT_ONE_TIME);
    SelectIfInRange(typeList, limits.type, TYPE_COUNT);

    WString number;
    resetDayList.Attach(GetItemWindow(IDC_LIMIT_RESET_DAY), LIST_KIND_COMBO_BOX);
    resetDayList.BeginUpdate();
    for (DWORD day = LIMIT_RESET_DAY_FIRST; day <= LIMIT_RESET_DAY_LAST; ++day) {
        number.Format(L"%u", day);
        resetDayList.AddItem(number, static_cast<LPARAM>(day));
    }
    resetDayList.EndUpdate();
    // Day 0 wraps to a large index, which selects nothing like any other day out of range.
    SelectIfInRange(resetDayList, limits.resetDate - LIMIT_RESET_DAY_FIRST, LIMIT_RESET_DAY_LAST);

    daysUntilList.Attach(GetItemWindow(IDC_LIMIT_DAYS_UNTIL), LIST_KIND_COMBO_BOX);
    daysUntilList.BeginUpdate();
    for (DWORD days = 0; days <= LIMIT_DAYS_UNTIL_LAST; ++days) {
        number.Format(L"%u", days);
        daysUntilList.AddItem(number, static_cast<LPARAM>(days));
    }
    daysUntilList.EndUpdate();
    SelectIfInRange(daysUntilList, limits.daysUntil, LIMIT_DAYS_UNTIL_LAST + 1);

    unitList.Attach(GetItemWindow(IDC_LIMIT_UNIT), LIST_KIND_COMBO_BOX);
    unitList.AddItem(strings.Load(IDS_MB), LIMIT_UNIT_MB);
    unitList.AddItem(strings.Load(IDS_GB), LIMIT_UNIT_GB);
    SelectIfInRange(unitList, limits.unit, UNIT_COUNT);

    SetItemInt(IDC_LIMIT_AMOUNT, limits.limit, FALSE);
    SendItemMessage(IDC_LIMIT_AMOUNT, EM_LIMITTEXT, LIMIT_AMOUNT_DIGITS, 0);
    SetItemText(IDC_LIMIT_TYPE_LABEL, strings.Load(IDS_LIMIT_TYPE));
    SetItemText(IDC_LIMIT_RESET_DAY_LABEL, strings.Load(IDS_LIMIT_RESET_DATE));
    SetItemText(IDC_LIMIT_DAYS_UNTIL_LABEL, strings.Load(IDS_LIMIT_DAYS_UNTIL));
    SetItemText(IDC_LIMIT_AMOUNT_LABEL, strings.Load(IDS_DATA_LIMIT));
    SetItemText(IDC_LIMIT_SAVE, strings.Load(IDS_SAVE));
    UpdateControls();
    return 1;
}

void DataLimitPage::UpdateControls()
{
    DWORD type = SelectedData(typeList, LIMIT_UNLIMITED);
    // The reset day also applies to "Unlimited": the monthly reset of the counters goes on.
    EnableItem(IDC_LIMIT_RESET_DAY, type != LIMIT_ONE_TIME);
    EnableItem(IDC_LIMIT_DAYS_UNTIL, type == LIMIT_ONE_TIME);
    BOOL hasAmount = type == LIMIT_MONTHLY || type == LIMIT_ONE_TIME;
    EnableItem(IDC_LIMIT_AMOUNT, hasAmount);
    EnableItem(IDC_LIMIT_UNIT, hasAmount);
}

int DataLimitPage::Save()
{
    WString amountText;
    GetItemText(IDC_LIMIT_AMOUNT, amountText);
    DWORD type = SelectedData(typeList, LIMIT_UNLIMITED);
    // With "Unlimited" the field is disabled and the user cannot mend it: an amount that cannot be
    // read keeps the held value.
    DWORD amount = host.Limits().limit;
    if (!ParseLimitAmount(amountText, &amount) && (type == LIMIT_MONTHLY || type == LIMIT_ONE_TIME)) {
        // A limit the user did not mean would warn at every reading: nothing is stored.
        MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_LIMIT_AMOUNT_INVALID));
        SetFocus(GetItemWindow(IDC_LIMIT_AMOUNT));
        SendItemMessage(IDC_LIMIT_AMOUNT, EM_SETSEL, 0, -1);
        return 0;
    }
    DataLimitValues& limits = host.Limits();
    const SettingsStore& settings = host.LimitSettings();
    {
        CriticalSectionLock hold(host.LimitLock());
        limits.type = type;
        settings.Write(SETTING_DATA_LIMIT_TYPE, limits.type);
        limits.resetDate = SelectedData(resetDayList, LIMIT_RESET_DAY_FIRST);
        settings.Write(SETTING_DATA_LIMIT_RESET_DATE, limits.resetDate);
        limits.daysUntil = SelectedData(daysUntilList, 1);
        settings.Write(SETTING_DATA_LIMIT_DAYS_UNTIL, limits.daysUntil);
        limits.limit = amount;
        settings.Write(SETTING_DATA_LIMIT, limits.limit);
        limits.unit = SelectedData(unitList, LIMIT_UNIT_GB);
        settings.Write(SETTING_DATA_LIMIT_UNIT, limits.unit);
        SYSTEMTIME now = {};
        if (calendar(&now)) {
            // The first monthly reset falls on the reset day of the next month; a one-time
            // countdown starts now from the chosen number of days.
            if (limits.type == LIMIT_UNLIMITED || limits.type == LIMIT_MONTHLY)
                settings.Write(SETTING_DATA_LIMIT_LAST_TICK, MonthKey(now) + 1);
            else if (limits.type == LIMIT_ONE_TIME)
                settings.Write(SETTING_DATA_LIMIT_LAST_TICK, static_cast<DWORD>(ToEpoch(now, 0)));
        }
    }
    host.LimitSaved();
    return 1;
}

int DataLimitPage::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_LIMIT_SAVE) {
        Save();
        return 1;
    }
    if (id == IDC_LIMIT_TYPE && HIWORD(wParam) == CBN_SELCHANGE) {
        UpdateControls();
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

INT_PTR DataLimitPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (HandlePageBackground(window, message, wParam, host.ThemedPageBrush(), &result))
        return result;
    switch (message) {
    case MSG_DAYS_UNTIL_CHANGED:
        SelectIfInRange(daysUntilList, host.Limits().daysUntil, LIMIT_DAYS_UNTIL_LAST + 1);
        return 1;
    default:
        break;
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}
