// The data limit the user sets: its values, its size in bytes, how far the downloads have come
// against it, and how its period moves on with the calendar (the monthly reset of the counters and
// the countdown of a one-time allowance). Plain functions of values, so that any date can be tried.
#pragma once

#include <windows.h>

// The limit types as stored in "DataLimitType".
const DWORD LIMIT_UNLIMITED = 0;
const DWORD LIMIT_MONTHLY = 1;
const DWORD LIMIT_ONE_TIME = 2;

// "DataLimitUnit": 1 GB, 0 MB.
const DWORD LIMIT_UNIT_MB = 0;
const DWORD LIMIT_UNIT_GB = 1;

// Warning levels of the downloads against the limit.
const int LIMIT_LEVEL_BELOW = 0;           // below 80 %, or no limit in force
const int LIMIT_LEVEL_NEARLY_REACHED = 1;  // 80 % or more
const int LIMIT_LEVEL_REACHED = 2;         // the whole limit

// What the Data Limit page offers: the choices of its combo boxes and the amounts it takes (a
// limit of 0 would be reached at once; six digits, a petabyte in GB).
const DWORD LIMIT_RESET_DAY_FIRST = 1;
const DWORD LIMIT_RESET_DAY_LAST = 28;
const DWORD LIMIT_DAYS_UNTIL_LAST = 60;
const DWORD LIMIT_AMOUNT_MIN = 1;
const DWORD LIMIT_AMOUNT_MAX = 999999;

const DWORD SECONDS_PER_DAY = 86400;

class SettingsStore;

// In-memory copies of the data-limit settings, read once at start. Whoever changes them (the Data
// limit page, the worker's countdown) holds the controller's lock while writing.
struct DataLimitValues
{
    DWORD type;       // LIMIT_UNLIMITED, LIMIT_MONTHLY or LIMIT_ONE_TIME
    DWORD resetDate;  // day of the month a monthly period starts
    DWORD daysUntil;  // days until a one-time limit expires
    DWORD limit;
    DWORD unit;  // LIMIT_UNIT_GB or LIMIT_UNIT_MB
};

// The five values as stored, each one outside what the Data Limit page offers taken as its
// setting's default: the page, the Status page and the usage counter then all work with the
// limit the page shows.
DataLimitValues ReadDataLimitValues(const SettingsStore& settings);

// The current local calendar time; tests pass their own dates.
typedef int (*CalendarClock)(SYSTEMTIME* now);
int LocalCalendarTime(SYSTEMTIME* now);

// Consecutive calendar months have consecutive keys, also from December to January.
DWORD MonthKey(const SYSTEMTIME& date);
// The limit in bytes: megabytes or gigabytes of 1,048,576 and 1,073,741,824 bytes.
ULONGLONG DataLimitBytes(DWORD limit, DWORD unit);
// The warning level of `downloadBytes`: only a monthly limit, or a one-time limit with days left,
// is in force.
int EvaluateLimit(ULONGLONG downloadBytes, const DataLimitValues& values);

// What the period handling of one polling pass changes.
struct PeriodStep
{
    int storeLastTick;  // 1: "DataLimitLastTick" becomes `lastTick`
    DWORD lastTick;
    int resetCounters;  // 1: the modem's counters are reset in this pass
    int daysChanged;    // 1: the one-time countdown lost whole days; `daysUntil` is the new value
    DWORD daysUntil;
};

// The period handling for the stored "DataLimitLastTick" at the local time `now`:
// - unlimited and monthly: `lastTick` is the key of the month whose reset day is due next; once
//   that day has come (or a later month), the counters are reset and the next month's key stored;
//   a key more than one month ahead becomes the next month's key, with no reset;
// - one time: `lastTick` is the time of the last countdown step in seconds since 1970; each whole
//   day since then takes a day off the allowance, and the step time becomes now. A clock set back
//   before the last step takes no day off: the step time is brought to now instead.
// Nothing changes while `lastTick` is 0 (the limit was never saved).
PeriodStep NextLimitPeriod(const DataLimitValues& values, DWORD lastTick, const SYSTEMTIME& now);
