// The 64-bit millisecond clock and the calendar time.
#pragma once

#include <windows.h>

// Milliseconds since system start: GetTickCount64 bound at run time, or GetTickCount widened
// (which wraps after about 49.7 days) where kernel32 lacks it.
ULONGLONG TickCount64();
// The same, looking the function up in the named library on this call (tests name a missing one).
ULONGLONG TickCount64Using(const wchar_t* libraryName);

// Without a source: the current local time, or UTC when `utc` is non-zero. With a source: a copy
// of it, or, when `sourceIsUtc` is 1, the source converted from UTC to local time. 1 on success.
int GetTime(SYSTEMTIME* out, const SYSTEMTIME* source = nullptr, int utc = 0, int sourceIsUtc = 0);

// Seconds (or milliseconds when `milliseconds` is 1) since 1970-01-01 00:00:00 of a calendar time
// taken without any zone conversion; 0 for an invalid time or one before 1970.
ULONGLONG ToEpoch(const SYSTEMTIME& time, int milliseconds);
