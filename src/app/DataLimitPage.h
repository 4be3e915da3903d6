// The Data Limit tab (template IDD_DATA_LIMIT_PAGE): how the data use is limited (not at all,
// per month with a reset day, or once with a number of days until the allowance expires) and the
// size of the limit.
// Saving starts a new period for the usage counter and wakes it.
#pragma once

#include <windows.h>

#include "app/DataLimit.h"
#include "core/DialogBase.h"
#include "ui/ListControl.h"
#include "ui/StringLoader.h"
#include "resource.h"

class CriticalSection;
class SettingsStore;
class SolidBrush;

// The amount field's length: LIMIT_AMOUNT_MAX has six digits.
const unsigned LIMIT_AMOUNT_DIGITS = 6;

// What the page works with; the main window provides it.
class DataLimitPageHost
{
public:
    virtual ~DataLimitPageHost() {}
    // The in-memory values, the lock their writers hold, and where they are stored.
    virtual DataLimitValues& Limits() = 0;
    virtual CriticalSection& LimitLock() = 0;
    virtual const SettingsStore& LimitSettings() = 0;
    // After a save: the Status page redraws against the new limit and the worker reads at once.
    virtual void LimitSaved() = 0;
    // The page background brush while visual styles are active; null otherwise.
    virtual SolidBrush* ThemedPageBrush() = 0;
};

// The amount as typed: 1 with the number for digits only (blanks around them allowed) from
// LIMIT_AMOUNT_MIN to LIMIT_AMOUNT_MAX; 0 for an empty text, anything else, or a number outside.
int ParseLimitAmount(const wchar_t* text, DWORD* amount);

class DataLimitPage : public DialogBase
{
public:
    DataLimitPage(DataLimitPageHost& host, StringLoader& strings);
    ~DataLimitPage() override;

    // Enables the fields the selected type uses and disables the others.
    void UpdateControls();
    // Stores the chosen values and starts a new period. 0 (nothing stored, the user told why)
    // when the amount is no number the page takes.
    int Save();

    // The calendar the period start is taken from; tests set their own dates.
    void SetClock(CalendarClock clock) { calendar = clock ? clock : LocalCalendarTime; }

protected:
    int OnInitDialog() override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The selected item's data, or `fallback` when nothing is selected.
    static DWORD SelectedData(ListControl& list, DWORD fallback);
    // Selects `index` when it is one of the list's items, else nothing.
    static void SelectIfInRange(ListControl& list, DWORD index, DWORD count);

    DataLimitPageHost& host;
    StringLoader& strings;
    ListControl typeList;
    ListControl resetDayList;
    ListControl daysUntilList;
    ListControl unitList;
    CalendarClock calendar;
};
