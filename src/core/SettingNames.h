// The program's registry settings: where they live, their names and their defaults.
#pragma once

#include <windows.h>

struct IntSetting
{
    const wchar_t* name;
    DWORD defaultValue;
};

struct Int64Setting
{
    const wchar_t* name;
    ULONGLONG defaultValue;
};

struct TextSetting
{
    const wchar_t* name;
    const wchar_t* defaultText;
    int isProtected;  // stored encrypted (the password)
};

#define SETTINGS_ROOT HKEY_CURRENT_USER
#define SETTINGS_KEY_PATH L"Software\\VeromarkNetwork\\Corvina"

// Data limit: 0 unlimited, 1 monthly, 2 one time.
const IntSetting SETTING_DATA_LIMIT_TYPE = {L"DataLimitType", 0};
// Day of the month the monthly period starts (1-28).
const IntSetting SETTING_DATA_LIMIT_RESET_DATE = {L"DataLimitResetDate", 1};
// Days until a one-time limit expires (0-60).
const IntSetting SETTING_DATA_LIMIT_DAYS_UNTIL = {L"DataLimitDaysUntil", 1};
const IntSetting SETTING_DATA_LIMIT = {L"DataLimit", 5};
// Unit of the limit: 1 GB, 0 MB.
const IntSetting SETTING_DATA_LIMIT_UNIT = {L"DataLimitUnit", 1};
// Start of the current period; 0 when none has begun.
const IntSetting SETTING_DATA_LIMIT_LAST_TICK = {L"DataLimitLastTick", 0};
const IntSetting SETTING_USE_PROFILE = {L"UseProfile", 0};

const TextSetting SETTING_PROFILE = {L"Profile", L"My Profile", 0};
const TextSetting SETTING_APN = {L"APN", L"", 0};
const TextSetting SETTING_USER = {L"User", L"", 0};
const TextSetting SETTING_PASSWORD = {L"Password", L"", 1};
const TextSetting SETTING_TYPE = {L"Type", L"NONE", 0};
// Where a crash's problem report goes: "https://host[:port]", "http://host[:port]" or a bare host
// (plain HTTP, port 80); empty: no problem report. Reports carry an e-mail address and a machine
// identifier, so the default server is reached over TLS.
const TextSetting SETTING_REPORT_SERVER = {L"ReportServer", L"https://reports.veromark.example", 0};
// The program's own count of the data-limit period (REG_QWORD, bytes), which goes on when the
// modem's counters start again from zero, and the modem's counters at their last reading.
const Int64Setting SETTING_PERIOD_DOWNLOAD = {L"PeriodDownload", 0};
const Int64Setting SETTING_PERIOD_UPLOAD = {L"PeriodUpload", 0};
const Int64Setting SETTING_COUNTER_DOWNLOAD = {L"CounterDownload", 0};
const Int64Setting SETTING_COUNTER_UPLOAD = {L"CounterUpload", 0};
// The days' downloads and uploads of the last two months, the day the period began and the
// previous period's totals, as one text record of the program's own (app/UsageHistory.h).
const TextSetting SETTING_USAGE_HISTORY = {L"UsageHistory", L"", 0};
