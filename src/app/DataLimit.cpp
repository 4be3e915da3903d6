#include "app/DataLimit.h"

#include "core/Clock.h"
#include "core/SettingsStore.h"

namespace {

const ULONGLONG MEBIBYTE = 1048576;

DWORD ReadWithin(const SettingsStore& settings, const IntSetting& setting, DWORD first, DWORD last)
{
    DWORD value = settings.Read(setting);
    return value >= first && value <= last ? value : setting.defaultValue;
}

}  // namespace

DataLimitValues ReadDataLimitValues(const SettingsStore& settings)
{
    DataLimitValues values;
    values.type = ReadWithin(settings, SETTING_DATA_LIMIT_TYPE, LIMIT_UNLIMITED, LIMIT_ONE_TIME);
    values.resetDate = ReadWithin(settings, SETTING_DATA_LIMIT_RESET_DATE, LIMIT_RESET_DAY_FIRST, LIMIT_RESET_DAY_LAST);
    values.daysUntil = ReadWithin(settings, SETTING_DATA_LIMIT_DAYS_UNTIL, 0, LIMIT_DAYS_UNTIL_LAST);
    values.limit = ReadWithin(settings, SETTING_DATA_LIMIT, LIMIT_AMOUNT_MIN, LIMIT_AMOUNT_MAX);
    values.unit = ReadWithin(settings, SETTING_DATA_LIMIT_UNIT, LIMIT_UNIT_MB, LIMIT_UNIT_GB);
    return values;
}

int LocalCalendarTime(SYSTEMTIME* now) { return GetTime(now); }

DWORD MonthKey(const SYSTEMTIME& date) { return static_cast<DWORD>(date.wYear) * 12 + date.wMonth; }

ULONGLONG DataLimitBytes(DWORD limit, DWORD unit)
{
    ULONGLONG bytes = static_cast<ULONGLONG>(limit) * MEBIBYTE;
    if (unit == LIMIT_UNIT_GB)
        bytes *= 1024;
    return bytes;
}

int EvaluateLimit(ULONGLONG downloadBytes, const DataLimitValues& values)
{
    int inForce = values.type == LIMIT_MONTHLY || (values.type == LIMIT_ONE_TIME && values.daysUntil > 0);
    if (!inForce)
        return LIMIT_LEVEL_BELOW;
    ULONGLONG limitBytes = DataLimitBytes(values.limit, values.unit);
    if (downloadBytes >= limitBytes)
        return LIMIT_LEVEL_REACHED;
    // 80 % of the limit, rounded up, in whole numbers: limit - floor(limit / 5) = ceil(limit * 4 / 5).
    // A floating-point product depends on the processor's intermediate precision exactly at 80 %.
    if (downloadBytes >= limitBytes - limitBytes / 5)
        return LIMIT_LEVEL_NEARLY_REACHED;
    return LIMIT_LEVEL_BELOW;
}

PeriodStep NextLimitPeriod(const DataLimitValues& values, DWORD lastTick, const SYSTEMTIME& now)
{
    PeriodStep step = {0, lastTick, 0, 0, values.daysUntil};
    if (lastTick == 0)
        return step;
    if (values.type == LIMIT_UNLIMITED || values.type == LIMIT_MONTHLY) {
        DWORD key = MonthKey(now);
        if (lastTick > key + 1) {
            // A clock once set ahead, or a damaged value, would hold the resets off until that
            // month: the first reset falls on the reset day of the next month, as after a save.
            step.storeLastTick = 1;
            step.lastTick = key + 1;
        } else if ((now.wDay >= values.resetDate && lastTick == key) || lastTick < key) {
            step.storeLastTick = 1;
            step.lastTick = key + 1;
            step.resetCounters = 1;
        }
    } else if (values.type == LIMIT_ONE_TIME) {
        // The setting is 32 bits wide, as the stored step time is.
        DWORD seconds = static_cast<DWORD>(ToEpoch(now, 0));
        // A time that cannot be converted would end the countdown's bookkeeping for good.
        if (seconds == 0)
            return step;
        if (seconds < lastTick) {
            // The clock went back: counting the difference would expire the allowance at once.
            step.storeLastTick = 1;
            step.lastTick = seconds;
            return step;
        }
        DWORD days = (seconds - lastTick) / SECONDS_PER_DAY;
        if (days > 0) {
            step.daysUntil = values.daysUntil > days ? values.daysUntil - days : 0;
            step.daysChanged = 1;
            step.storeLastTick = 1;
            step.lastTick = seconds;
        }
    }
    return step;
}
