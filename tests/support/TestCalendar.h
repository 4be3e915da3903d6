// Calendar times for tests: a date written as numbers, and a settable clock that stands in for
// the local time wherever the program takes its calendar from an injected source.
#pragma once

#include <windows.h>

namespace testsupport {

SYSTEMTIME Date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0);

// The time the settable clock gives; starts at 2026-01-01.
extern SYSTEMTIME calendarNow;
// A calendar source that gives `calendarNow` (matches the program's clock type).
int SetCalendar(SYSTEMTIME* now);

}  // namespace testsupport
