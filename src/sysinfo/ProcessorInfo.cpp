#include "sysinfo/ProcessorInfo.h"

#include <stdio.h>
#ifdef _MSC_VER
#include <intrin.h>
#else
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/Handles.h"
#include "sysinfo/Stopwatch.h"
#include "sysinfo/SystemVersion.h"

namespace {

const ULONG PROCESSOR_SPEED_INFORMATION = 43;
const DWORD TIME_STAMP_COUNTER_BIT = 0x10;

void ClearText(wchar_t* text)
{
    if (text)
        text[0] = 0;
}

// A text value into a buffer of TEXT_LENGTH units; the buffer stays empty when it cannot be read.
void ReadText(HKEY key, const wchar_t* name, wchar_t* out, int trimTrailing)
{
    if (!out)
        return;
    out[0] = 0;
    DWORD type = 0;
    DWORD bytes = (ProcessorInfo::TEXT_LENGTH - 1) * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        out[0] = 0;
        return;
    }
    out[bytes / sizeof(wchar_t)] = 0;
    if (trimTrailing) {
        size_t length = wcslen(out);
        while (length > 0 && (out[length - 1] == L' ' || out[length - 1] == L'\t' || out[length - 1] == L'\r' ||
                              out[length - 1] == L'\n'))
            out[--length] = 0;
    }
}

}  // namespace

ProcessorInfo::ProcessorInfo() : isNt((SystemVersion::GetBaseVersionCode() & VERSION_FAMILY_NT) ? 1 : 0) {}

int ProcessorInfo::GetProcessor(unsigned index, wchar_t* name, wchar_t* vendor, wchar_t* identifier, DWORD* megahertz)
{
    ClearText(name);
    ClearText(vendor);
    ClearText(identifier);
    if (megahertz)
        *megahertz = 0;
    wchar_t path[64];
    _snwprintf(path, 63, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\%u", index);
    path[63] = 0;
    RegistryHandle opened;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, opened.Address()) != ERROR_SUCCESS)
        return 0;
    HKEY key = opened.Get();
    ReadText(key, isNt ? L"ProcessorNameString" : L"Identifier", name, 1);
    ReadText(key, L"VendorIdentifier", vendor, 1);
    if (isNt)
        ReadText(key, L"Identifier", identifier, 0);
    if (megahertz) {
        DWORD registryClock = 0, type = 0, bytes = sizeof(registryClock);
        if (RegQueryValueExW(key, L"~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&registryClock), &bytes) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            registryClock = 0;
        BYTE speed[15] = {};
        int answered = systemQuery.Query(PROCESSOR_SPEED_INFORMATION, speed, sizeof(speed), nullptr) >= 0;
        DWORD hertz = 0;
        memcpy(&hertz, speed + 4, sizeof(hertz));
        *megahertz = ClockFrom(registryClock, answered, hertz);
        if (*megahertz == 0)
            MeasureClock(megahertz);
    }
    return 1;
}

DWORD ProcessorInfo::ClockFrom(DWORD registryMegahertz, int queryAnswered, DWORD queryHertz)
{
    if (queryAnswered && queryHertz != 0)
        return queryHertz / 1000000;
    return registryMegahertz;
}

int ProcessorInfo::MeasureClock(DWORD* megahertz)
{
    DWORD features = 0;
    if (!Cpuid(1, nullptr, nullptr, nullptr, &features) || !(features & TIME_STAMP_COUNTER_BIT))
        return 0;
    Stopwatch stopwatch;
    stopwatch.UseHighResolution(1);
    unsigned long long first = __rdtsc();
    stopwatch.Start();
    Sleep(1);
    unsigned long long second = __rdtsc();
    stopwatch.Stop();
    ULONGLONG microseconds = stopwatch.ElapsedMicroseconds();
    if (megahertz)
        *megahertz = microseconds ? static_cast<DWORD>((second - first) / microseconds) : 0;
    return 1;
}

int ProcessorInfo::Cpuid(unsigned leaf, DWORD* eax, DWORD* ebx, DWORD* ecx, DWORD* edx)
{
    unsigned registers[4] = {};
#ifdef _MSC_VER
    int values[4] = {};
    __cpuidex(values, static_cast<int>(leaf), 0);
    for (int i = 0; i < 4; ++i)
        registers[i] = static_cast<unsigned>(values[i]);
#else
    // Tests the ID flag (and the highest leaf) first: a processor without CPUID answers 0
    // instead of faulting.
    if (!__get_cpuid_count(leaf, 0, &registers[0], &registers[1], &registers[2], &registers[3]))
        return 0;
#endif
    if (eax)
        *eax = registers[0];
    if (ebx)
        *ebx = registers[1];
    if (ecx)
        *ecx = registers[2];
    if (edx)
        *edx = registers[3];
    return 1;
}
