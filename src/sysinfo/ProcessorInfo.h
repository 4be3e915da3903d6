// Name, vendor, identifier and clock of each processor, for the debug report. Reads into the
// caller's fixed buffers, so that a report made after a crash needs no heap for it.
#pragma once

#include <windows.h>

#include "platform/SystemInformationQuery.h"

class ProcessorInfo
{
public:
    static const unsigned TEXT_LENGTH = 260;  // room of every text output, in code units

    ProcessorInfo();
    ProcessorInfo(const ProcessorInfo&) = delete;
    ProcessorInfo& operator=(const ProcessorInfo&) = delete;

    // 0 when there is no processor with that index (the end of the list). Every output may be
    // null; texts are TEXT_LENGTH units, empty when the value is missing.
    int GetProcessor(unsigned index, wchar_t* name, wchar_t* vendor, wchar_t* identifier, DWORD* megahertz);
    // The clock measured with the time-stamp counter over a millisecond's sleep.
    static int MeasureClock(DWORD* megahertz);
    // CPUID of the leaf with sub-leaf 0; 0 when the processor has no CPUID. Outputs may be null.
    static int Cpuid(unsigned leaf, DWORD* eax, DWORD* ebx, DWORD* ecx, DWORD* edx);

    // The clock rule on values already read: the registry's "~MHz", then the native query's hertz
    // when it answered with a non-zero value; 0 means "measure".
    static DWORD ClockFrom(DWORD registryMegahertz, int queryAnswered, DWORD queryHertz);

private:
    int isNt;
    SystemInformationQuery systemQuery;
};
