#include "core/Clock.h"

#include "platform/SystemApiTable.h"

namespace {

// 1601-01-01 to 1970-01-01 in 100-ns units.
const ULONGLONG EPOCH_OFFSET = 116444736000000000ULL;

ULONGLONG FileTimeValue(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

ULONGLONG TickCount64()
{
    // Bound once in the process-wide table: the clock is read often.
    return SystemApi().GetTickCount64();
}

ULONGLONG TickCount64Using(const wchar_t* libraryName)
{
    // A table of its own, bound from the named library; its fallback is GetTickCount.
    SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
    libraries.kernel = libraryName;
    SystemApiTable table(libraries);
    return table.GetTickCount64();
}

int GetTime(SYSTEMTIME* out, const SYSTEMTIME* source, int utc, int sourceIsUtc)
{
    if (!out)
        return 0;
    if (!source) {
        if (utc)
            GetSystemTime(out);
        else
            GetLocalTime(out);
        return 1;
    }
    *out = *source;
    if (sourceIsUtc != 1)
        return 1;
    FILETIME universal, local;
    SYSTEMTIME converted;
    if (!SystemTimeToFileTime(source, &universal) || !FileTimeToLocalFileTime(&universal, &local) ||
        !FileTimeToSystemTime(&local, &converted))
        return 0;
    *out = converted;
    return 1;
}

ULONGLONG ToEpoch(const SYSTEMTIME& time, int milliseconds)
{
    FILETIME fileTime;
    if (!SystemTimeToFileTime(&time, &fileTime))
        return 0;
    ULONGLONG value = FileTimeValue(fileTime);
    if (value < EPOCH_OFFSET)
        return 0;
    value -= EPOCH_OFFSET;
    return milliseconds == 1 ? value / 10000ULL : value / 10000000ULL;
}
