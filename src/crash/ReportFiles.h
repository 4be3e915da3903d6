// Names and creation of the two report files: beside the program, or in the user's temporary
// folder when the program's folder does not take them. Fixed buffers only.
#pragma once

#include <windows.h>

const unsigned REPORT_BASE_LENGTH = MAX_PATH + 1;
const unsigned TEMP_BASE_LENGTH = 2 * MAX_PATH + MAX_PATH + 1;
const unsigned REPORT_PATH_LENGTH = TEMP_BASE_LENGTH + 16;

// The program path (or "MiniDump" when there is none) without its extension.
void ReportBaseFrom(const wchar_t* programPath, wchar_t* out);
// The temporary folder (ending in '\') followed by the report base's name part without the text
// from its last '.'; "MiniDump" for the name when the base has no backslash.
void TempBaseFrom(const wchar_t* tempFolder, const wchar_t* reportBase, wchar_t* out);
// Both bases of this process.
void ComputeReportBases(wchar_t* reportBase, wchar_t* tempBase);

// Creates "<base><suffix>" (write access, no sharing, always new) from the report base, else from
// the temporary base. `path` receives the name of the file created, or the last one tried.
HANDLE CreateReportFile(const wchar_t* reportBase, const wchar_t* tempBase, const wchar_t* suffix, wchar_t* path);
