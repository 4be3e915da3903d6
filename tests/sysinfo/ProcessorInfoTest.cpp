// Processor facts from the registry with the clock fallbacks, the stopwatch's modes, and the
// error-reporting registration bound at run time.
#include <gtest/gtest.h>

#include "sysinfo/ErrorReportingRegistration.h"
#include "sysinfo/ProcessorInfo.h"
#include "sysinfo/Stopwatch.h"

namespace {

TEST(ProcessorInfo, EveryProcessorKeyAnswersAndTheNextIndexEndsTheList)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    ProcessorInfo processors;
    wchar_t name[ProcessorInfo::TEXT_LENGTH], vendor[ProcessorInfo::TEXT_LENGTH],
        identifier[ProcessorInfo::TEXT_LENGTH];
    DWORD megahertz = 0;
    unsigned count = 0;
    while (processors.GetProcessor(count, name, vendor, identifier, &megahertz)) {
        EXPECT_NE(L'\0', name[0]) << count;
        EXPECT_NE(L'\0', vendor[0]) << count;
        EXPECT_NE(nullptr, wcsstr(identifier, L"Family")) << count;
        EXPECT_GT(megahertz, 0u) << count;
        size_t length = wcslen(name);
        EXPECT_NE(L' ', name[length - 1]) << "trailing blanks are removed";
        ++count;
    }
    EXPECT_EQ(system.dwNumberOfProcessors, count);
    // Every output may be left out.
    EXPECT_TRUE(processors.GetProcessor(0, nullptr, nullptr, nullptr, nullptr));
}

TEST(ProcessorInfo, ClockRule)
{
    const struct
    {
        DWORD registry;
        int answered;
        DWORD hertz;
        DWORD expected;
    } CASES[] = {
        {2394, 0, 0, 2394},            // no answer from the native query
        {2394, 1, 0, 2394},            // an answer of 0 Hz changes nothing
        {2394, 1, 2999999999u, 2999},  // hertz to megahertz, rounded down
        {0, 0, 0, 0},                  // nothing known: the caller measures
    };
    for (const auto& c : CASES)
        EXPECT_EQ(c.expected, ProcessorInfo::ClockFrom(c.registry, c.answered, c.hertz))
            << c.registry << " " << c.hertz;
}

TEST(ProcessorInfo, TimeStampCounterMeasurementAndCpuid)
{
    DWORD eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE(ProcessorInfo::Cpuid(0, &eax, &ebx, &ecx, &edx));
    EXPECT_GE(eax, 1u);
    char vendor[13] = {};
    memcpy(vendor, &ebx, 4);
    memcpy(vendor + 4, &edx, 4);
    memcpy(vendor + 8, &ecx, 4);
    EXPECT_GT(strlen(vendor), 0u);
    EXPECT_FALSE(ProcessorInfo::Cpuid(0x7FFFFFFF, nullptr, nullptr, nullptr, nullptr)) << "a leaf above the highest";
    DWORD megahertz = 0;
    ASSERT_TRUE(ProcessorInfo::MeasureClock(&megahertz));
    EXPECT_GT(megahertz, 100u);
}

TEST(Stopwatch, MillisecondModeCountsWholeMillisecondsAndTheCounterModeMicroseconds)
{
    Stopwatch milliseconds;
    milliseconds.UseHighResolution(0);
    EXPECT_EQ(0u, milliseconds.Mode() & Stopwatch::MODE_PERFORMANCE_COUNTER);
    // The millisecond count moves in steps of the system's tick (15.6 ms on Windows; under Wine
    // as coarse as 30 ms while its server is quiet): for any step up to 40 ms, a sleep of 40 ms
    // counts at least 20.
    milliseconds.Start();
    Sleep(40);
    milliseconds.Stop();
    EXPECT_EQ(0u, milliseconds.ElapsedMicroseconds() % 1000);
    EXPECT_GE(milliseconds.ElapsedMilliseconds(), 20u);

    Stopwatch counter;
    ASSERT_TRUE(counter.UseHighResolution(1));
    counter.Start();
    Sleep(30);
    counter.Stop();
    EXPECT_GE(counter.ElapsedMicroseconds(), 20000u);
    EXPECT_EQ(counter.ElapsedMicroseconds() / 1000, counter.ElapsedMilliseconds());
}

TEST(ErrorReportingRegistration, AMissingFunctionGivesZeroAndTheSystemsAnswerCountsOtherwise)
{
    ErrorReportingRegistration missing(L"version.dll");
    EXPECT_EQ(0, missing.RegisterFile(L"C:\\report.txt"));

    typedef HRESULT(WINAPI * RegisterFileFunction)(PCWSTR, int, DWORD);
    RegisterFileFunction system = reinterpret_cast<RegisterFileFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WerRegisterFile")));
    ErrorReportingRegistration registration;
    if (system)
        EXPECT_EQ(system(L"C:\\report.txt", 2, 2) >= 0 ? 1 : 0, registration.RegisterFile(L"C:\\report.txt"));
    else
        EXPECT_EQ(0, registration.RegisterFile(L"C:\\report.txt"));
}

}  // namespace
