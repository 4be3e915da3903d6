#include "crash/DebugReport.h"

#include <stdio.h>
#include <string.h>

#include "sysinfo/SystemVersion.h"
#include "text/WString.h"

namespace {

struct ExceptionNameEntry
{
    DWORD code;
    const char* name;
};

const ExceptionNameEntry EXCEPTION_NAMES[] = {
    {0x40010005, "Control-C"},
    {0x40010008, "Control-Break"},
    {0x80000002, "Datatype Misalignment"},
    {0x80000003, "Breakpoint"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Float Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC0000142, "DLL Initialization Failed"},
    {0xE06D7363, "Microsoft C++ Exception"},
};

const DWORD ACCESS_VIOLATION = 0xC0000005;
const ULONGLONG SECONDS_1601_TO_1970 = 11644473600ULL;

// "%2u.%02u.%04u" and "%2u:%02u:%02u" of a link time stamp in local time; empty on failure.
void FormatLinkTime(DWORD stamp, char* date, char* time, int room)
{
    date[0] = 0;
    time[0] = 0;
    ULONGLONG ticks = (static_cast<ULONGLONG>(stamp) + SECONDS_1601_TO_1970) * 10000000ULL;
    FILETIME utc, local;
    utc.dwLowDateTime = static_cast<DWORD>(ticks);
    utc.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME fields;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields))
        return;
    _snprintf(date, room - 1, "%2u.%02u.%04u", fields.wDay, fields.wMonth, fields.wYear);
    _snprintf(time, room - 1, "%2u:%02u:%02u", fields.wHour, fields.wMinute, fields.wSecond);
    date[room - 1] = 0;
    time[room - 1] = 0;
}

}  // namespace

const char* ExceptionName(DWORD code)
{
    for (const ExceptionNameEntry& entry : EXCEPTION_NAMES)
        if (entry.code == code)
            return entry.name;
    return "Exception";
}

void WriteExceptionSection(ReportWriter& writer, const EXCEPTION_RECORD& record, const CONTEXT& context, DWORD threadId,
                           int isNt)
{
    DWORD address = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(record.ExceptionAddress));
    writer.Write(isNt ? "%s [0x%08X] at 0x%08X in Thread %u.\r\n" : "%s [0x%08X] at 0x%08X in Thread 0x%08X.\r\n",
                 ExceptionName(record.ExceptionCode), record.ExceptionCode, address, threadId);
    if (record.ExceptionCode == ACCESS_VIOLATION && record.NumberParameters >= 2)
        writer.Write("%s location 0x%08X.\r\n", record.ExceptionInformation[0] ? "Write to" : "Read from",
                     static_cast<DWORD>(record.ExceptionInformation[1]));
    writer.Write("\r\nEAX=0x%08X, CS=0x%04X, EIP=0x%08X, Flags=0x%08X\r\n", context.Eax, context.SegCs, context.Eip,
                 context.EFlags);
    writer.Write("EBX=0x%08X, SS=0x%04X, ESP=0x%08X, EBP=0x%08X\r\n", context.Ebx, context.SegSs, context.Esp,
                 context.Ebp);
    writer.Write("ECX=0x%08X, DS=0x%04X, ESI=0x%08X, FS=0x%04X\r\n", context.Ecx, context.SegDs, context.Esi,
                 context.SegFs);
    writer.Write("EDX=0x%08X, ES=0x%04X, EDI=0x%08X, GS=0x%04X\r\n", context.Edx, context.SegEs, context.Edi,
                 context.SegGs);
}

void WriteProcessorSection(ReportWriter& writer, ProcessorInfo& processors)
{
    wchar_t name[ProcessorInfo::TEXT_LENGTH];
    wchar_t vendor[ProcessorInfo::TEXT_LENGTH];
    wchar_t identifier[ProcessorInfo::TEXT_LENGTH];
    char narrowName[ProcessorInfo::TEXT_LENGTH * 2];
    char narrowVendor[ProcessorInfo::TEXT_LENGTH * 2];
    char narrowIdentifier[ProcessorInfo::TEXT_LENGTH * 2];
    DWORD megahertz = 0;
    for (unsigned index = 0; processors.GetProcessor(index, name, vendor, identifier, &megahertz); ++index) {
        // Names are stored with leading blanks on many machines.
        const wchar_t* trimmed = name;
        while (IsSpaceChar(*trimmed))
            ++trimmed;
        WideToNarrow(trimmed, narrowName, sizeof(narrowName));
        WideToNarrow(vendor, narrowVendor, sizeof(narrowVendor));
        WideToNarrow(identifier, narrowIdentifier, sizeof(narrowIdentifier));
        writer.Write("\r\n%s %s %s %u Mhz", narrowName, narrowVendor, narrowIdentifier, megahertz);
    }
}

void ReadPlatformFacts(PlatformFacts& facts, OSVERSIONINFOA& version, WString& nameBuffer, char* systemName)
{
    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
#ifdef _MSC_VER
#pragma warning(suppress : 4996)
#endif
    if (!GetVersionExA(&version))
        memset(&version, 0, sizeof(version));
    SystemVersion::GetVersionName(SystemVersion::GetVersionCode(), nameBuffer);
    WideToNarrow(nameBuffer, systemName, 260);
    facts.isNt = (version.dwPlatformId & 2) ? 1 : 0;
    facts.systemName = systemName;
    facts.majorVersion = version.dwMajorVersion;
    facts.minorVersion = version.dwMinorVersion;
    facts.buildNumber = version.dwBuildNumber;
    facts.updateBuildRevision = SystemVersion::GetUpdateBuildRevision();
    facts.servicePack = version.szCSDVersion;
    facts.isWow64 = SystemVersion::IsWow64();
    facts.isWine = SystemVersion::IsWine();
    facts.isReactOS = SystemVersion::IsReactOS();
}

void WritePlatformSection(ReportWriter& writer, const PlatformFacts& facts)
{
    if (facts.isNt)
        writer.Write("\r\n%s [%u.%u] Build %u.%u %s\r\n", facts.systemName, facts.majorVersion, facts.minorVersion,
                     facts.buildNumber, facts.updateBuildRevision, facts.servicePack);
    else
        writer.Write("\r\n%s [%u.%u] Build %u %s\r\n", facts.systemName, facts.majorVersion, facts.minorVersion,
                     facts.buildNumber & 0xFFFF, facts.servicePack);
    writer.Write("%s Unicode%s%s\r\n", facts.isWow64 ? "x86 WOW64" : "x86", facts.isWine ? " Wine" : "",
                 facts.isReactOS ? " ReactOS" : "");
}

void WriteModuleSection(ReportWriter& writer, ReportRecords& records)
{
    if (records.ModuleCount() == 0)
        return;
    writer.Write("\r\nModuleList:\r\n");
    writer.Write("    Size TimeStamp                      CheckSum   ImageBase  Versions\r\n");
    char date[32], time[32];
    // Two bytes a character at most in any ANSI code page.
    char path[2 * (MAX_PATH + 1)];
    for (unsigned i = 0; i < records.ModuleCount(); ++i) {
        const ModuleRecord& module = records.Module(i);
        const VS_FIXEDFILEINFO& v = module.versionInfo;
        FormatLinkTime(module.timeDateStamp, date, time, sizeof(date));
        // Converted here, where a letter the code page lacks becomes its default character: the
        // formatting's own conversion would end the line at such a letter.
        if (!WideToNarrow(module.path, path, sizeof(path)))
            path[0] = 0;
        writer.Write("%8u 0x%08X %10.10s %8.8s 0x%08X 0x%08I64X %4d.%04d.%05d.%06d %4d.%04d.%05d.%06d - %s\r\n",
                     module.imageSize, module.timeDateStamp, date, time, module.checkSum, module.imageBase,
                     HIWORD(v.dwFileVersionMS), LOWORD(v.dwFileVersionMS), HIWORD(v.dwFileVersionLS),
                     LOWORD(v.dwFileVersionLS), HIWORD(v.dwProductVersionMS), LOWORD(v.dwProductVersionMS),
                     HIWORD(v.dwProductVersionLS), LOWORD(v.dwProductVersionLS), path);
    }
    records.ClearModules();
}

void WriteThreadSection(ReportWriter& writer, ReportRecords& records, DebugHelp& debugHelp, int isNt)
{
    if (records.ThreadCount() == 0)
        return;
    writer.Write("\r\nThreadList:\r\n");
    writer.Write("Id         StackBase  StackEnd   StartAddress\r\n");
    char description[DebugHelp::DESCRIPTION_LENGTH];
    for (unsigned i = 0; i < records.ThreadCount(); ++i) {
        const ThreadRecord& thread = records.Thread(i);
        description[0] = 0;
        if (!debugHelp.DescribeAddress(thread.startAddress, description, nullptr, nullptr, nullptr))
            description[0] = 0;
        writer.Write(isNt ? "%-8u   0x%08I64X 0x%08I64X 0x%08X %hs %s\r\n"
                          : "0x%08X 0x%08I64X 0x%08I64X 0x%08X %hs %s\r\n",
                     thread.threadId, thread.stackBase, thread.stackEnd, thread.startAddress, description, thread.name);
    }
    records.ClearThreads();
}
