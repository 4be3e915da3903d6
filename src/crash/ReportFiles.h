// Names and creation of the two report files: beside the program, or in the user's temporary
// folder when the program's folder does not take them. Fixed buffers only.
//
// Both places of both files are named at start, each also in its native form ("\??\C:\...",
// "\??\UNC\server\share\..."), because turning a DOS path into a native one takes memory from the
// process heap, which may be what failed: after a crash a file is created from its native path.
#pragma once

#include <windows.h>

const unsigned REPORT_BASE_LENGTH = MAX_PATH + 1;
const unsigned TEMP_BASE_LENGTH = 2 * MAX_PATH + MAX_PATH + 1;
const unsigned REPORT_PATH_LENGTH = TEMP_BASE_LENGTH + 16;
// Room for any report path behind the longest native prefix.
const unsigned NATIVE_PATH_LENGTH = REPORT_PATH_LENGTH + 8;

// The program path (or "MiniDump" when there is none) without its extension.
void ReportBaseFrom(const wchar_t* programPath, wchar_t* out);
// The temporary folder (ending in '\') followed by the report base's name part without the text
// from its last '.'; "MiniDump" for the name when the base has no backslash.
void TempBaseFrom(const wchar_t* tempFolder, const wchar_t* reportBase, wchar_t* out);
// Both bases of this process.
void ComputeReportBases(wchar_t* reportBase, wchar_t* tempBase);

// The native path of a full DOS path: "C:\x" becomes "\??\C:\x", "\\server\share\x"
// "\??\UNC\server\share\x", "\\?\..." and "\\.\..." "\??\...". 0 and an empty `out` for any other
// form (relative, drive-relative, rooted) and for a result that does not fit `capacity` units.
int NativePathFrom(const wchar_t* fullPath, wchar_t* out, unsigned capacity);

// One report file in the places it may go, first to last: beside the program, then in the
// temporary folder. A place whose path does not fit its buffers is left empty, so that the file
// goes to the next one.
struct ReportFilePlaces
{
    static const int COUNT = 2;
    wchar_t path[COUNT][REPORT_PATH_LENGTH];        // full DOS path, handed to the problem report
    wchar_t nativePath[COUNT][NATIVE_PATH_LENGTH];  // what the file is created from
};

// Names "<base><suffix>" for the report base and the temporary base, made full the way the
// system makes a DOS path full. Uses the heap: called at start, never after a crash.
void PrepareReportFile(const wchar_t* reportBase, const wchar_t* tempBase, const wchar_t* suffix,
                       ReportFilePlaces& places);

// Creates the file (write access, no sharing, always new, normal attributes) at the first place
// that takes it, from its native path, with nothing from the process heap. `path` (room for
// REPORT_PATH_LENGTH units) receives the DOS path of the file created, or of the last place tried.
HANDLE CreateReportFile(const ReportFilePlaces& places, wchar_t* path);
