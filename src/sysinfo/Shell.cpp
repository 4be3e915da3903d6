#include "sysinfo/Shell.h"

#include <shellapi.h>

#include "platform/SystemApiTable.h"

int IsFile(const wchar_t* path)
{
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    DWORD attributes = GetFileAttributesW(path);
    SetErrorMode(previous);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

void AddBackslash(WString& path)
{
    unsigned length = path.Length();
    if (length == 0 || path.CharAt(static_cast<int>(length) - 1) != L'\\')
        path.AppendChar(L'\\');
}

namespace {

int Execute(SHELLEXECUTEINFOW& info)
{
#ifdef _MSC_VER
    // Shell extensions run inside this process; one that faults must not take the program down.
    __try {
        return SystemApi().ShellExecuteExW(&info) ? 1 : 0;
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return 0;
    }
#else
    return SystemApi().ShellExecuteExW(&info) ? 1 : 0;
#endif
}

} // namespace

int ShellRun(const wchar_t* file, const wchar_t* parameters, const wchar_t* folder, int showMode, int elevated,
             const wchar_t* verb)
{
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.lpVerb = elevated == 1 ? L"runas" : verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = folder;
    info.nShow = showMode;
    return Execute(info);
}

int OpenUrl(const wchar_t* address)
{
    return ShellRun(address, nullptr, nullptr, SW_SHOWDEFAULT, 0, L"open");
}

int OpenWithRundll(const wchar_t* address)
{
    WString parameters;
    parameters.Format(L"url.dll,FileProtocolHandler %s", address);
    return ShellRun(L"rundll32.exe", parameters, nullptr, SW_SHOWDEFAULT, 0, L"open");
}
