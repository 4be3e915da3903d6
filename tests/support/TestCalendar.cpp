#include "support/TestCalendar.h"

namespace testsupport {

SYSTEMTIME Date(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms)
{
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

SYSTEMTIME calendarNow = Date(2026, 1, 1);

int SetCalendar(SYSTEMTIME* now)
{
    *now = calendarNow;
    return 1;
}

}  // namespace testsupport
