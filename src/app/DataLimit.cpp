#include "app/DataLimit.h"

#include "core/Clock.h"

namespace {

const ULONGLONG MEBIBYTE = 1048576;

}  // namespace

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
    if (values.type == LIMIT_UNLIMITED || values.type == LIMIT_MONTHLY)
    {
        DWORD key = MonthKey(now);
        if ((now.wDay >= values.resetDate && lastTick == key) || lastTick < key)
        {
            step.storeLastTick = 1;
            step.lastTick = key + 1;
            step.resetCounters = 1;
        }
    }
    else if (values.type == LIMIT_ONE_TIME)
    {
        // The setting is 32 bits wide, as the stored step time is.
        DWORD seconds = static_cast<DWORD>(ToEpoch(now, 0));
        // A time that cannot be converted would end the countdown's bookkeeping for good.
        if (seconds == 0)
            return step;
        if (seconds < lastTick)
        {
            // The clock went back: counting the difference would expire the allowance at once.
            step.storeLastTick = 1;
            step.lastTick = seconds;
            return step;
        }
        DWORD days = (seconds - lastTick) / SECONDS_PER_DAY;
        if (days > 0)
        {
            step.daysUntil = values.daysUntil > days ? values.daysUntil - days : 0;
            step.daysChanged = 1;
            step.storeLastTick = 1;
            step.lastTick = seconds;
        }
    }
    return step;
}
