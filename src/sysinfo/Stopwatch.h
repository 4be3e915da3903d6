// Short intervals in milliseconds or microseconds: the performance counter where the system
// offers it, else timeGetTime, else the 64-bit tick count.
#pragma once

#include <windows.h>


class Stopwatch
{
public:
    static const DWORD MODE_PERFORMANCE_COUNTER = 0x1;
    static const DWORD MODE_MULTIMEDIA_TIMER = 0x4;

    // The performance counter on Vista and later when it answers; timeGetTime otherwise.
    Stopwatch();
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

    // on = 1: the performance counter (0 when it does not answer); any other value: off, 1.
    int UseHighResolution(int on);
    ULONGLONG Now();
    void Start() { startCount = Now(); }
    // Low 32 bits of the counts since Start.
    DWORD Stop();
    ULONGLONG ElapsedMilliseconds() const;
    ULONGLONG ElapsedMicroseconds() const;
    DWORD Mode() const { return mode; }

private:
    ULONGLONG frequency;
    ULONGLONG startCount;
    ULONGLONG elapsedCount;
    DWORD mode;
};
