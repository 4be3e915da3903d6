// The sections of the debug report text, each written from values, so that every section can be
// checked for a known exception without crashing anything.
#pragma once

#include <windows.h>

#include "crash/DebugHelp.h"
#include "crash/ReportRecords.h"
#include "crash/ReportWriter.h"
#include "sysinfo/ProcessorInfo.h"
#include "text/WString.h"

// Name of an exception code in the report ("Exception" for codes outside the table).
const char* ExceptionName(DWORD code);

// Rows 1-3: the exception line, the access violation's location line, the registers.
void WriteExceptionSection(ReportWriter& writer, const EXCEPTION_RECORD& record, const CONTEXT& context, DWORD threadId,
                           int isNt);
// Row 4: one line per processor, each starting with a line break.
void WriteProcessorSection(ReportWriter& writer, ProcessorInfo& processors);

struct PlatformFacts
{
    int isNt;
    const char* systemName;
    DWORD majorVersion;
    DWORD minorVersion;
    DWORD buildNumber;
    DWORD updateBuildRevision;
    const char* servicePack;
    int isWow64;
    int isWine;
    int isReactOS;
};
// Rows 5-6: the system line and the platform line.
void WritePlatformSection(ReportWriter& writer, const PlatformFacts& facts);
// The facts of the running system; `systemName` receives the narrow name (260 bytes).
// `nameBuffer` is reserved beforehand (512 units), so that reading the name does not grow it.
void ReadPlatformFacts(PlatformFacts& facts, OSVERSIONINFOA& version, WString& nameBuffer, char* systemName);

// Rows 8-9; each list is emptied once written.
void WriteModuleSection(ReportWriter& writer, ReportRecords& records);
void WriteThreadSection(ReportWriter& writer, ReportRecords& records, DebugHelp& debugHelp, int isNt);
