#include "sysinfo/ErrorReportingRegistration.h"

namespace {
const int WER_FILE_TYPE_OTHER = 2;   // WerRegFileTypeOther
const DWORD WER_FILE_ANONYMOUS = 2;  // WER_FILE_ANONYMOUS_DATA


SystemApiTable::Libraries WithKernelLibrary(const wchar_t* libraryName)
{
    SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
    libraries.kernel = libraryName;
    return libraries;
}

}  // namespace

ErrorReportingRegistration::ErrorReportingRegistration(const wchar_t* libraryName)
    : kernel(WithKernelLibrary(libraryName))
{
}

int ErrorReportingRegistration::RegisterFile(const wchar_t* path)
{
    // A missing WerRegisterFile answers E_NOTIMPL and is looked up again on the next call.
    return kernel->WerRegisterFile(path, WER_FILE_TYPE_OTHER, WER_FILE_ANONYMOUS) >= 0 ? 1 : 0;
}
