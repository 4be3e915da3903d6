// The settings of a user who has had a 3 GB monthly limit for twelve days, with the days of its
// period so far in the history, the previous period's totals (2650 MB down, 310 MB up) and the
// count that goes with them; put back when the object goes. The program's first reading adds
// the modem's counters to today. For the tests that take pictures of the History tab.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "app/UsageForecast.h"
#include "app/UsageHistory.h"
#include "support/TestRegistry.h"

namespace testsupport {

const wchar_t HISTORY_SETTINGS_KEY[] = L"Software\\VeromarkNetwork\\Corvina";

class HistorySettings
{
public:
    HistorySettings()
    {
        SYSTEMTIME now;
        GetLocalTime(&now);
        const LONG today = DayNumber(now);
        SYSTEMTIME started = DateOfDay(today - 12);
        DataLimitValues limits = {LIMIT_MONTHLY,
                                  started.wDay > LIMIT_RESET_DAY_LAST ? LIMIT_RESET_DAY_LAST : started.wDay, 1, 3,
                                  LIMIT_UNIT_GB};
        UsageHistory history;
        UsagePeriod period = CurrentPeriod(limits, history, today);
        // A steady use with a busy weekend: 60 to 180 MB a day.
        const ULONGLONG downloads[] = {95, 60, 120, 180, 150, 70, 85, 110, 65, 140, 100, 75, 90, 130, 105};
        ULONGLONG total = 0;
        for (LONG day = period.first, i = 0; day < today; ++day, ++i) {
            ULONGLONG download = downloads[i % 15] * 1048576;
            history.Add(day, download, download / 8);
            total += download;
        }
        history.StartPeriod(period.first, 2650ULL * 1048576, 310ULL * 1048576);
        WString record;
        history.Serialize(record);
        // The next reset is this month's reset day while it is still to come.
        DWORD monthKey = now.wYear * 12u + now.wMonth;
        DWORD nextReset = now.wDay >= limits.resetDate ? monthKey + 1 : monthKey;
        Number(L"DataLimitType", LIMIT_MONTHLY);
        Number(L"DataLimitResetDate", limits.resetDate);
        Number(L"DataLimit", 3);
        Number(L"DataLimitUnit", LIMIT_UNIT_GB);
        Number(L"DataLimitLastTick", nextReset);
        Quad(L"PeriodDownload", total);
        Quad(L"PeriodUpload", total / 8);
        Quad(L"CounterDownload", 0);
        Quad(L"CounterUpload", 0);
        values.emplace_back(new ChangedValue(HKEY_CURRENT_USER, HISTORY_SETTINGS_KEY, L"UsageHistory"));
        values.back()->SetText(static_cast<const wchar_t*>(record));
    }

private:
    void Number(const wchar_t* name, DWORD value)
    {
        values.emplace_back(new ChangedValue(HKEY_CURRENT_USER, HISTORY_SETTINGS_KEY, name));
        values.back()->SetDword(value);
    }
    void Quad(const wchar_t* name, ULONGLONG value)
    {
        values.emplace_back(new ChangedValue(HKEY_CURRENT_USER, HISTORY_SETTINGS_KEY, name));
        values.back()->Set(REG_QWORD, &value, sizeof(value));
    }
    std::vector<std::unique_ptr<ChangedValue>> values;
};

}  // namespace testsupport
