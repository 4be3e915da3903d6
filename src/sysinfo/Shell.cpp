#include "sysinfo/Shell.h"

#include <setjmp.h>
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

#if !defined(_MSC_VER) && defined(__i386__)
// Without the compiler's structured exception handling, the same guard built by hand: a record
// of its own at the head of the thread's exception chain, whose handler unwinds what ran above it
// and resumes after the call as if it had failed.
struct FaultGuard
{
    EXCEPTION_REGISTRATION_RECORD record;  // first: the handler gets the record's address
    jmp_buf resume;
};

// Declared as the headers declare a handler; the system restores the stack after the call, so
// either calling convention of the handler works.
EXCEPTION_DISPOSITION NTAPI ResumeAfterFault(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*)
{
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    // The frames above this record clean up and leave the chain; this record is its head again.
    RtlUnwind(frame, nullptr, exception, nullptr);
    longjmp(static_cast<FaultGuard*>(frame)->resume, 1);
}

// gcc 12 takes the thread block's fixed segment address for an array of size 0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
NT_TIB* ThreadBlock() { return reinterpret_cast<NT_TIB*>(NtCurrentTeb()); }
#pragma GCC diagnostic pop

int ExecuteGuarded(SHELLEXECUTEINFOW& info)
{
    FaultGuard guard;
    NT_TIB* tib = ThreadBlock();
    guard.record.Next = tib->ExceptionList;
    guard.record.Handler = &ResumeAfterFault;
    tib->ExceptionList = &guard.record;
    volatile int result = 0;
    if (setjmp(guard.resume) == 0)
        result = SystemApi().ShellExecuteExW(&info) ? 1 : 0;
    tib->ExceptionList = guard.record.Next;
    return result;
}
#endif

int Execute(SHELLEXECUTEINFOW& info)
{
    // Shell extensions run inside this process; one that faults must not take the program down.
#ifdef _MSC_VER
    __try {
        return SystemApi().ShellExecuteExW(&info) ? 1 : 0;
    } __except (EXCEPTION_EXECUTE_HANDLER) {
        return 0;
    }
#elif defined(__i386__)
    return ExecuteGuarded(info);
#else
    return SystemApi().ShellExecuteExW(&info) ? 1 : 0;
#endif
}

}  // namespace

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

HANDLE ShellStartElevated(HWND owner, const wchar_t* file, const wchar_t* parameters, DWORD* error)
{
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    SetLastError(ERROR_SUCCESS);
    int started = Execute(info);
    if (error)
        *error = started ? ERROR_SUCCESS : GetLastError();
    if (!started)
        return nullptr;
    return info.hProcess;
}

int OpenUrl(const wchar_t* address) { return ShellRun(address, nullptr, nullptr, SW_SHOWDEFAULT, 0, L"open"); }

int OpenWithRundll(const wchar_t* address)
{
    WString parameters;
    parameters.Format(L"url.dll,FileProtocolHandler %s", address);
    return ShellRun(L"rundll32.exe", parameters, nullptr, SW_SHOWDEFAULT, 0, L"open");
}
