// Registers report files with Windows Error Reporting; WerRegisterFile is bound at run time, so
// the program still starts on systems that lack it.
#pragma once

#include <windows.h>

#include "platform/SystemApiTable.h"

class ErrorReportingRegistration
{
public:
    ErrorReportingRegistration() : kernel() {}
    // Tests name a library without the entry point.
    explicit ErrorReportingRegistration(const wchar_t* libraryName);
    ErrorReportingRegistration(const ErrorReportingRegistration&) = delete;
    ErrorReportingRegistration& operator=(const ErrorReportingRegistration&) = delete;

    // WerRegisterFile(path, WerRegFileTypeOther, WER_FILE_ANONYMOUS_DATA); 1 when its status is not
    // negative, 0 when it failed or does not exist (looked up again on the next call).
    int RegisterFile(const wchar_t* path);

private:
    SystemFunctions kernel;
};
