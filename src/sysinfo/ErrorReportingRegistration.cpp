#include "sysinfo/ErrorReportingRegistration.h"

namespace {
const int WER_FILE_TYPE_OTHER = 2;      // WerRegFileTypeOther
const DWORD WER_FILE_ANONYMOUS = 2;     // WER_FILE_ANONYMOUS_DATA
} // namespace

ErrorReportingRegistration::ErrorReportingRegistration(const wchar_t* libraryName)
    : libraryName(libraryName), registerFile(nullptr)
{
}

int ErrorReportingRegistration::RegisterFile(const wchar_t* path)
{
    if (!registerFile) {
        if (!library.IsLoaded())
            library.Load(libraryName);
        registerFile = library.GetFunction<RegisterFileFunction>("WerRegisterFile");
        if (!registerFile)
            return 0;
    }
    return registerFile(path, WER_FILE_TYPE_OTHER, WER_FILE_ANONYMOUS) >= 0 ? 1 : 0;
}
