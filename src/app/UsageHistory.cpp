#include "app/UsageHistory.h"

#include <string.h>

namespace {

const wchar_t RECORD_TAG[] = L"VUH1";
const ULONGLONG MAX_COUNT = 0xFFFFFFFFFFFFFFFFULL;
// Day numbers of the years 1970 to 9999.
const ULONGLONG MAX_DAY = 2932896;

ULONGLONG SaturatingAdd(ULONGLONG a, ULONGLONG b) { return b > MAX_COUNT - a ? MAX_COUNT : a + b; }

// Days from 1970-01-01 to year/month/day of the proleptic Gregorian calendar (the year shifted to
// start in March, so that the leap day is the last of its year).
LONG DaysFromCivil(LONG year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    LONG era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<LONG>(dayOfEra) - 719468;
}

unsigned DaysInMonth(unsigned year, unsigned month)
{
    static const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return lengths[month - 1];
}

}  // namespace

DWORD RecordChecksum(const wchar_t* text, size_t length)
{
    // A changed or cut record does not pass for a whole one.
    DWORD hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<DWORD>(text[i] & 0xFF);
        hash *= 16777619u;
        hash ^= static_cast<DWORD>((text[i] >> 8) & 0xFF);
        hash *= 16777619u;
    }
    return hash;
}

namespace {

// One decimal number of at most `maximum` and the single space after it (none at the end when
// `last`); digits only, no sign and no leading zero before another digit.
int ReadNumber(const wchar_t*& p, ULONGLONG maximum, ULONGLONG* out)
{
    if (*p < L'0' || *p > L'9')
        return 0;
    if (*p == L'0' && p[1] >= L'0' && p[1] <= L'9')
        return 0;
    ULONGLONG value = 0;
    while (*p >= L'0' && *p <= L'9') {
        ULONGLONG digit = static_cast<ULONGLONG>(*p - L'0');
        if (value > (MAX_COUNT - digit) / 10)
            return 0;
        value = value * 10 + digit;
        ++p;
    }
    if (value > maximum)
        return 0;
    *out = value;
    return 1;
}

int ReadSpace(const wchar_t*& p)
{
    if (*p != L' ')
        return 0;
    ++p;
    return 1;
}

}  // namespace

LONG DayNumber(const SYSTEMTIME& date)
{
    if (date.wYear < 1970 || date.wYear > 9999 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1 ||
        date.wDay > DaysInMonth(date.wYear, date.wMonth))
        return NO_DAY;
    return DaysFromCivil(date.wYear, date.wMonth, date.wDay);
}

SYSTEMTIME DateOfDay(LONG day)
{
    SYSTEMTIME date = {};
    if (day < 0)
        day = 0;
    LONG z = day + 719468;
    LONG era = z / 146097;
    unsigned dayOfEra = static_cast<unsigned>(z - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    LONG year = static_cast<LONG>(yearOfEra) + era * 400;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned mp = (5 * dayOfYear + 2) / 153;
    unsigned dayOfMonth = dayOfYear - (153 * mp + 2) / 5 + 1;
    unsigned month = mp < 10 ? mp + 3 : mp - 9;
    date.wYear = static_cast<WORD>(year + (month <= 2 ? 1 : 0));
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(dayOfMonth);
    // 1970-01-01 was a Thursday (4).
    date.wDayOfWeek = static_cast<WORD>((day + 4) % 7);
    return date;
}

void UsageHistory::Clear()
{
    lastDay = NO_DAY;
    count = 0;
    periodStart = NO_DAY;
    hasPrevious = 0;
    previous.download = 0;
    previous.upload = 0;
    memset(days, 0, sizeof(days));
}

void UsageHistory::Add(LONG day, ULONGLONG download, ULONGLONG upload)
{
    if (day < 0)
        return;
    if (count == 0) {
        lastDay = day;
        count = 1;
        days[0].download = 0;
        days[0].upload = 0;
    } else if (day > lastDay) {
        LONG gap = day - lastDay;
        if (gap >= HISTORY_DAYS) {
            memset(days, 0, sizeof(days));
            count = 1;
        } else {
            int grown = count + static_cast<int>(gap);
            int dropped = grown > HISTORY_DAYS ? grown - HISTORY_DAYS : 0;
            if (dropped > 0)
                memmove(days, days + dropped, sizeof(DayUsage) * static_cast<size_t>(count - dropped));
            count -= dropped;
            for (LONG i = 0; i < gap; ++i) {
                days[count].download = 0;
                days[count].upload = 0;
                ++count;
            }
        }
        lastDay = day;
    }
    // A day before the last one: the clock went back, and the growth belongs to the latest day.
    DayUsage& today = days[count - 1];
    today.download = SaturatingAdd(today.download, download);
    today.upload = SaturatingAdd(today.upload, upload);
}

void UsageHistory::StartPeriod(LONG day, ULONGLONG periodDownload, ULONGLONG periodUpload)
{
    previous.download = periodDownload;
    previous.upload = periodUpload;
    hasPrevious = 1;
    periodStart = day;
}

DayUsage UsageHistory::Day(LONG day) const
{
    DayUsage none = {0, 0};
    if (count == 0 || day > lastDay || day < lastDay - count + 1)
        return none;
    return days[count - 1 - (lastDay - day)];
}

DayUsage UsageHistory::Sum(LONG first, LONG last) const
{
    DayUsage sum = {0, 0};
    if (count == 0)
        return sum;
    if (first < FirstDay())
        first = FirstDay();
    if (last > lastDay)
        last = lastDay;
    for (LONG day = first; day <= last; ++day) {
        DayUsage one = Day(day);
        sum.download = SaturatingAdd(sum.download, one.download);
        sum.upload = SaturatingAdd(sum.upload, one.upload);
    }
    return sum;
}

void UsageHistory::Serialize(WString& out) const
{
    WString text;
    text.Format(L"%s %ld %ld %d %I64u %I64u %d", RECORD_TAG, count > 0 ? lastDay : 0L,
                periodStart >= 0 ? periodStart + 1 : 0L, hasPrevious, previous.download, previous.upload, count);
    for (int i = 0; i < count; ++i) {
        WString day;
        day.Format(L" %I64u %I64u", days[i].download, days[i].upload);
        text.Append(day);
    }
    WString sum;
    sum.Format(L" %08lX", static_cast<unsigned long>(RecordChecksum(text, text.Length())));
    text.Append(sum);
    out = text;
}

int UsageHistory::Parse(const wchar_t* text)
{
    Clear();
    if (!text)
        return 0;
    size_t length = wcslen(text);
    // The largest record: the head and HISTORY_DAYS days of two 20-digit numbers.
    if (length < 14 || length > 96 + HISTORY_DAYS * 42)
        return 0;
    // The checksum: eight upper-case hex digits after the last space.
    const wchar_t* sumText = text + length - 8;
    if (sumText[-1] != L' ')
        return 0;
    DWORD stored = 0;
    for (int i = 0; i < 8; ++i) {
        wchar_t c = sumText[i];
        DWORD digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<DWORD>(c - L'0');
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<DWORD>(c - L'A') + 10;
        else
            return 0;
        stored = (stored << 4) | digit;
    }
    size_t body = length - 9;
    if (RecordChecksum(text, body) != stored)
        return 0;
    if (wcsncmp(text, RECORD_TAG, 4) != 0)
        return 0;
    const wchar_t* p = text + 4;
    ULONGLONG last = 0, start = 0, known = 0, previousDownload = 0, previousUpload = 0, dayCount = 0;
    if (!ReadSpace(p) || !ReadNumber(p, MAX_DAY, &last) || !ReadSpace(p) || !ReadNumber(p, MAX_DAY + 1, &start) ||
        !ReadSpace(p) || !ReadNumber(p, 1, &known) || !ReadSpace(p) || !ReadNumber(p, MAX_COUNT, &previousDownload) ||
        !ReadSpace(p) || !ReadNumber(p, MAX_COUNT, &previousUpload) || !ReadSpace(p) ||
        !ReadNumber(p, HISTORY_DAYS, &dayCount))
        return 0;
    if (dayCount > 0 && last + 1 < dayCount)
        return 0;
    DayUsage read[HISTORY_DAYS];
    for (ULONGLONG i = 0; i < dayCount; ++i) {
        if (!ReadSpace(p) || !ReadNumber(p, MAX_COUNT, &read[i].download) || !ReadSpace(p) ||
            !ReadNumber(p, MAX_COUNT, &read[i].upload))
            return 0;
    }
    if (p != text + body)
        return 0;
    for (ULONGLONG i = 0; i < dayCount; ++i)
        days[i] = read[i];
    count = static_cast<int>(dayCount);
    lastDay = count > 0 ? static_cast<LONG>(last) : NO_DAY;
    periodStart = start > 0 ? static_cast<LONG>(start - 1) : NO_DAY;
    hasPrevious = static_cast<int>(known);
    previous.download = previousDownload;
    previous.upload = previousUpload;
    return 1;
}
