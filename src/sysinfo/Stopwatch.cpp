#include "sysinfo/Stopwatch.h"

#include "core/Clock.h"
#include "platform/SystemApiTable.h"
#include "sysinfo/SystemVersion.h"

Stopwatch::Stopwatch() : frequency(0), startCount(0), elapsedCount(0), mode(0)
{
    LARGE_INTEGER counts;
    if (SystemVersion::IsVersionOrLater(VERSION_VISTA, 0) && QueryPerformanceFrequency(&counts) && counts.QuadPart) {
        frequency = static_cast<ULONGLONG>(counts.QuadPart);
        mode = MODE_PERFORMANCE_COUNTER;
    } else {
        mode = MODE_MULTIMEDIA_TIMER;
    }
}

int Stopwatch::UseHighResolution(int on)
{
    if (on != 1) {
        mode &= ~MODE_PERFORMANCE_COUNTER;
        return 1;
    }
    LARGE_INTEGER counts;
    if (QueryPerformanceFrequency(&counts) && counts.QuadPart) {
        frequency = static_cast<ULONGLONG>(counts.QuadPart);
        mode |= MODE_PERFORMANCE_COUNTER;
        return 1;
    }
    mode &= ~MODE_PERFORMANCE_COUNTER;
    return 0;
}

ULONGLONG Stopwatch::Now()
{
    if (mode & MODE_PERFORMANCE_COUNTER) {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        return static_cast<ULONGLONG>(count.QuadPart);
    }
    // winmm is loaded only for the systems that need timeGetTime; without it, GetTickCount.
    if (mode & MODE_MULTIMEDIA_TIMER)
        return SystemApi().TimeGetTime();
    return TickCount64();
}

DWORD Stopwatch::Stop()
{
    elapsedCount = Now() - startCount;
    return static_cast<DWORD>(elapsedCount);
}

ULONGLONG Stopwatch::ElapsedMilliseconds() const
{
    if ((mode & MODE_PERFORMANCE_COUNTER) && frequency)
        return elapsedCount * 1000 / frequency;
    return elapsedCount;
}

ULONGLONG Stopwatch::ElapsedMicroseconds() const
{
    if ((mode & MODE_PERFORMANCE_COUNTER) && frequency)
        return elapsedCount * 1000000 / frequency;
    return elapsedCount * 1000;
}
