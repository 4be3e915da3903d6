// What the modem carried on each local calendar day, the growth of the period's own count as the
// worker reads it: the last HISTORY_DAYS days, the day the current period began and the previous
// period's totals. It is kept in the settings as one short text record of its own (a version, the
// figures and a checksum); a record that is damaged or of another kind is not read, and the
// history starts afresh.
#pragma once

#include <windows.h>

#include "text/WString.h"

// Days kept: two of the longest months, so that the previous period is there whole too.
const int HISTORY_DAYS = 62;
// No day: a history that has recorded nothing, a period start not known.
const LONG NO_DAY = -1;

// Days since 1970-01-01 of a calendar date (its year, month and day; the time of day is left out).
// NO_DAY for a date before 1970 or not a date.
LONG DayNumber(const SYSTEMTIME& date);
// The calendar date of a day number (midnight), its day of the week included.
SYSTEMTIME DateOfDay(LONG day);

// The record's checksum over its first `length` code units (FNV-1a over their bytes).
DWORD RecordChecksum(const wchar_t* text, size_t length);

struct DayUsage
{
    ULONGLONG download;
    ULONGLONG upload;
};

class UsageHistory
{
public:
    UsageHistory() { Clear(); }

    void Clear();
    // Adds growth to `day`. A day after the last recorded one starts a new day (the days between
    // count 0); a day before it (the clock was set back) adds to the last recorded day, so that no
    // past day is ever rewritten. Days older than HISTORY_DAYS before the last one are dropped.
    void Add(LONG day, ULONGLONG download, ULONGLONG upload);
    // A new period starts on `day`: the period's totals so far become the previous period's.
    void StartPeriod(LONG day, ULONGLONG periodDownload, ULONGLONG periodUpload);

    // The growth recorded for `day`; 0 for days without readings or not kept.
    DayUsage Day(LONG day) const;
    // The sum of the days from `first` to `last`, both included.
    DayUsage Sum(LONG first, LONG last) const;
    LONG LastDay() const { return lastDay; }
    // The oldest day kept; NO_DAY when nothing is recorded.
    LONG FirstDay() const { return count > 0 ? lastDay - count + 1 : NO_DAY; }
    int Count() const { return count; }
    LONG PeriodStart() const { return periodStart; }
    int HasPrevious() const { return hasPrevious; }
    DayUsage Previous() const { return previous; }

    // The record as stored: "VUH1 <last day> <period start> <previous known> <previous download>
    // <previous upload> <days> {<download> <upload>} <checksum>", decimal numbers, the checksum
    // as eight hex digits over the text before it.
    void Serialize(WString& out) const;
    // 1 when `text` is such a record; otherwise 0 and the history is empty.
    int Parse(const wchar_t* text);

private:
    LONG lastDay;
    int count;
    LONG periodStart;
    int hasPrevious;
    DayUsage previous;
    DayUsage days[HISTORY_DAYS];  // oldest first; days[count - 1] is lastDay
};
