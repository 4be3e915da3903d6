#include "crash/ReportFiles.h"

#include <winternl.h>
#include <stdio.h>
#include <string.h>

#include "platform/SystemApiTable.h"

namespace {

const wchar_t* const FALLBACK_NAME = L"MiniDump";
const wchar_t* const NATIVE_PREFIX = L"\\??\\";
const wchar_t* const NATIVE_UNC_PREFIX = L"\\??\\UNC\\";
// What CreateFileW asks for a file it writes synchronously.
const ACCESS_MASK CREATE_ACCESS = GENERIC_WRITE | SYNCHRONIZE | FILE_READ_ATTRIBUTES;

void CopyText(wchar_t* out, const wchar_t* text, unsigned capacity)
{
    wcsncpy(out, text, capacity - 1);
    out[capacity - 1] = 0;
}

}  // namespace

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

int NativePathFrom(const wchar_t* fullPath, wchar_t* out, unsigned capacity)
{
    if (capacity == 0)
        return 0;
    out[0] = 0;
    if (!fullPath)
        return 0;
    const wchar_t* p = fullPath;
    const wchar_t* prefix = nullptr;
    const wchar_t* rest = nullptr;
    bool letter = (p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z');
    if (letter && p[1] == L':' && p[2] == L'\\') {
        prefix = NATIVE_PREFIX;
        rest = p;
    } else if (p[0] == L'\\' && p[1] == L'\\' && (p[2] == L'?' || p[2] == L'.') && p[3] == L'\\') {
        // Already the system's own name apart from its prefix.
        prefix = NATIVE_PREFIX;
        rest = p + 4;
    } else if (p[0] == L'\\' && p[1] == L'\\' && p[2] && p[2] != L'\\' && wcschr(p + 2, L'\\')) {
        prefix = NATIVE_UNC_PREFIX;
        rest = p + 2;
    } else {
        return 0;
    }
    size_t length = wcslen(prefix) + wcslen(rest);
    if (length + 1 > capacity)
        return 0;
    wcscpy(out, prefix);
    wcscat(out, rest);
    return 1;
}

void PrepareReportFile(const wchar_t* reportBase, const wchar_t* tempBase, const wchar_t* suffix,
                       ReportFilePlaces& places)
{
    // Bound now: after a crash no library may be loaded.
    SystemApi().HasNtCreateFile();
    const wchar_t* bases[ReportFilePlaces::COUNT] = {reportBase, tempBase};
    for (int place = 0; place < ReportFilePlaces::COUNT; ++place) {
        wchar_t* path = places.path[place];
        wchar_t* nativePath = places.nativePath[place];
        path[0] = 0;
        nativePath[0] = 0;
        const wchar_t* base = bases[place] ? bases[place] : L"";
        wchar_t named[REPORT_PATH_LENGTH];
        if (wcslen(base) + wcslen(suffix) + 1 > REPORT_PATH_LENGTH)
            continue;
        wcscpy(named, base);
        wcscat(named, suffix);
        // Full as the system makes it ('/', "." and "..", trailing dots and spaces), so that the
        // native path names the file that the DOS path names.
        DWORD length = GetFullPathNameW(named, REPORT_PATH_LENGTH, path, nullptr);
        if (length == 0 || length >= REPORT_PATH_LENGTH || !NativePathFrom(path, nativePath, NATIVE_PATH_LENGTH))
            path[0] = 0;
    }
}

HANDLE CreateReportFile(const ReportFilePlaces& places, wchar_t* path)
{
    path[0] = 0;
    for (int place = 0; place < ReportFilePlaces::COUNT; ++place) {
        const wchar_t* nativePath = places.nativePath[place];
        if (!nativePath[0])
            continue;
        wcscpy(path, places.path[place]);
        UNICODE_STRING name;
        name.Buffer = const_cast<wchar_t*>(nativePath);
        name.Length = static_cast<USHORT>(wcslen(nativePath) * sizeof(wchar_t));
        name.MaximumLength = static_cast<USHORT>(name.Length + sizeof(wchar_t));
        OBJECT_ATTRIBUTES attributes;
        memset(&attributes, 0, sizeof(attributes));
        attributes.Length = sizeof(attributes);
        attributes.ObjectName = &name;
        attributes.Attributes = OBJ_CASE_INSENSITIVE;
        IO_STATUS_BLOCK ioStatus;
        memset(&ioStatus, 0, sizeof(ioStatus));
        HANDLE file = nullptr;
        LONG status = SystemApi().NtCreateFile(&file, CREATE_ACCESS, &attributes, &ioStatus, nullptr,
                                               FILE_ATTRIBUTE_NORMAL, 0, FILE_OVERWRITE_IF,
                                               FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        if (status >= 0 && file)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}
