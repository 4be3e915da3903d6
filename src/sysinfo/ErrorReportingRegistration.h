// Registers report files with Windows Error Reporting; WerRegisterFile is bound at run time, so
// the program still starts on systems that lack it.
#pragma once

#include <windows.h>

#include "platform/DynamicLibrary.h"

class ErrorReportingRegistration
{
public:
    // Tests name a library without the entry point.
    explicit ErrorReportingRegistration(const wchar_t* libraryName = L"kernel32.dll");
    ErrorReportingRegistration(const ErrorReportingRegistration&) = delete;
    ErrorReportingRegistration& operator=(const ErrorReportingRegistration&) = delete;

    // WerRegisterFile(path, WerRegFileTypeOther, WER_FILE_ANONYMOUS_DATA); 1 when its status is not
    // negative, 0 when it failed or does not exist (looked up again on the next call).
    int RegisterFile(const wchar_t* path);

private:
    typedef HRESULT(WINAPI* RegisterFileFunction)(PCWSTR, int, DWORD);

    const wchar_t* libraryName;
    DynamicLibrary library;
    RegisterFileFunction registerFile;
};
