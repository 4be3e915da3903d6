// The millisecond clock and calendar conversions.
#include "core/Clock.h"

#include <gtest/gtest.h>

#include "support/TestCalendar.h"

namespace {

using testsupport::Date;

struct EpochCase
{
    SYSTEMTIME time;
    ULONGLONG seconds;
    ULONGLONG milliseconds;
};

TEST(ToEpoch, FixedPoints)
{
    const EpochCase cases[] = {
        {Date(1970, 1, 1), 0, 0},
        {Date(1970, 1, 2), 86400, 86400000},
        {Date(1970, 1, 1, 0, 0, 1, 250), 1, 1250},
        {Date(2000, 3, 1, 12, 30, 15), 951913815, 951913815000ULL},
        {Date(2038, 1, 19, 3, 14, 8), 2147483648ULL, 2147483648000ULL},  // past 32-bit seconds
        {Date(1969, 12, 31, 23, 59, 59), 0, 0},                          // before 1970: no wrap
    };
    for (const EpochCase& c : cases) {
        EXPECT_EQ(c.seconds, ToEpoch(c.time, 0)) << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
        EXPECT_EQ(c.milliseconds, ToEpoch(c.time, 1)) << c.time.wYear << "-" << c.time.wMonth << "-" << c.time.wDay;
    }
    SYSTEMTIME invalid = Date(2021, 2, 30);
    EXPECT_EQ(0u, ToEpoch(invalid, 0));
}

TEST(GetTime, CopiesOrConvertsASource)
{
    SYSTEMTIME source = Date(2021, 6, 15, 10, 20, 30);
    SYSTEMTIME copy = {};
    ASSERT_EQ(1, GetTime(&copy, &source, 0, 0));
    EXPECT_EQ(0, memcmp(&source, &copy, sizeof(source)));

    SYSTEMTIME local = {};
    ASSERT_EQ(1, GetTime(&local, &source, 0, 1));
    SYSTEMTIME expected = {};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &source, &expected));
    EXPECT_EQ(ToEpoch(expected, 1), ToEpoch(local, 1));
}

TEST(GetTime, CurrentLocalAndUniversalTime)
{
    SYSTEMTIME local = {}, universal = {}, systemLocal = {}, systemUniversal = {};
    GetLocalTime(&systemLocal);
    GetSystemTime(&systemUniversal);
    ASSERT_EQ(1, GetTime(&local));
    ASSERT_EQ(1, GetTime(&universal, nullptr, 1));
    // Read a moment apart: equal to within a minute.
    EXPECT_LT(ToEpoch(local, 0) - ToEpoch(systemLocal, 0), 60u);
    EXPECT_LT(ToEpoch(universal, 0) - ToEpoch(systemUniversal, 0), 60u);
}

TEST(TickCount64, FollowsTheSystemClock)
{
    ULONGLONG before = GetTickCount64();
    ULONGLONG value = TickCount64();
    ULONGLONG after = GetTickCount64();
    EXPECT_LE(before, value);
    EXPECT_LE(value, after);
}

TEST(TickCount64, FallsBackToThe32BitCountWhenTheFunctionIsMissing)
{
    for (const wchar_t* library : {L"veromark_no_such_library.dll", L"version.dll"}) {
        DWORD before = GetTickCount();
        ULONGLONG value = TickCount64Using(library);
        DWORD after = GetTickCount();
        EXPECT_LE(before, value);
        EXPECT_LE(value, after);
        EXPECT_LT(value, 0x100000000ULL);
    }
    ULONGLONG bound = TickCount64Using(L"kernel32.dll");
    EXPECT_LE(bound, GetTickCount64());
}

}  // namespace
