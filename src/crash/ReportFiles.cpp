#include "crash/ReportFiles.h"

#include <stdio.h>
#include <string.h>

namespace {

const wchar_t* const FALLBACK_NAME = L"MiniDump";

void CopyText(wchar_t* out, const wchar_t* text, unsigned capacity)
{
    wcsncpy(out, text, capacity - 1);
    out[capacity - 1] = 0;
}

} // namespace

void ReportBaseFrom(const wchar_t* programPath, wchar_t* out)
{
    CopyText(out, programPath && programPath[0] ? programPath : FALLBACK_NAME, REPORT_BASE_LENGTH);
    // Only a dot of the file name starts the extension; a dot in a folder name stays.
    wchar_t* dot = wcsrchr(out, L'.');
    wchar_t* backslash = wcsrchr(out, L'\\');
    if (dot && (!backslash || dot > backslash))
        *dot = 0;
}

void TempBaseFrom(const wchar_t* tempFolder, const wchar_t* reportBase, wchar_t* out)
{
    CopyText(out, tempFolder ? tempFolder : L"", TEMP_BASE_LENGTH);
    const wchar_t* backslash = wcsrchr(reportBase, L'\\');
    wchar_t name[REPORT_BASE_LENGTH];
    CopyText(name, backslash ? backslash + 1 : FALLBACK_NAME, REPORT_BASE_LENGTH);
    wchar_t* dot = wcsrchr(name, L'.');
    if (dot)
        *dot = 0;
    size_t used = wcslen(out);
    CopyText(out + used, name, static_cast<unsigned>(TEMP_BASE_LENGTH - used));
}

void ComputeReportBases(wchar_t* reportBase, wchar_t* tempBase)
{
    wchar_t programPath[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, programPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        programPath[0] = 0;
    programPath[MAX_PATH] = 0;
    ReportBaseFrom(programPath, reportBase);
    wchar_t tempFolder[2 * MAX_PATH + 1];
    DWORD tempLength = GetTempPathW(2 * MAX_PATH, tempFolder);
    if (tempLength == 0 || tempLength >= 2 * MAX_PATH)
        tempFolder[0] = 0;
    tempFolder[2 * MAX_PATH] = 0;
    TempBaseFrom(tempFolder, reportBase, tempBase);
}

HANDLE CreateReportFile(const wchar_t* reportBase, const wchar_t* tempBase, const wchar_t* suffix, wchar_t* path)
{
    const wchar_t* bases[] = {reportBase, tempBase};
    HANDLE file = INVALID_HANDLE_VALUE;
    for (const wchar_t* base : bases) {
        _snwprintf(path, REPORT_PATH_LENGTH - 1, L"%s%s", base, suffix);
        path[REPORT_PATH_LENGTH - 1] = 0;
        file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
    }
    return file;
}
