// Single system functions that older Windows versions lack (or that the program does not want to
// import): each is bound on its first call and answers with a fixed fallback when the library or
// the entry point is missing.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "platform/DynamicLibrary.h"

class SystemApiTable
{
public:
    // The library each group of functions is looked up in; tests name missing ones.
    struct Libraries
    {
        const wchar_t* kernel;         // GetUserDefaultUILanguage, GetSystemDefaultUILanguage
        const wchar_t* ntdll;          // wine_get_version
        const wchar_t* ole;            // CoInitializeSecurity, CoSetProxyBlanket
        const wchar_t* commonControls; // LoadIconMetric, LoadIconWithScaleDown
        const wchar_t* shell;          // SHGetFileInfoW, ShellExecuteExW, Shell_NotifyIconW
    };
    static constexpr Libraries SystemLibraries()
    {
        return Libraries{L"kernel32.dll", L"ntdll.dll", L"ole32.dll", L"comctl32.dll", L"shell32.dll"};
    }

    // Constant-initialised, so that the process-wide table exists before any constructor runs.
    constexpr SystemApiTable() : SystemApiTable(SystemLibraries()) {}
    explicit constexpr SystemApiTable(const Libraries& names)
        : libraryNames{names.kernel, names.ntdll, names.ole, names.commonControls, names.shell}, libraries(), entries(),
          bindLock(0)
    {
    }
    SystemApiTable(const SystemApiTable&) = delete;
    SystemApiTable& operator=(const SystemApiTable&) = delete;

    // Milliseconds since system start; fallback GetTickCount widened (wraps after 49.7 days).
    ULONGLONG GetTickCount64();
    // Fallback 9 (LANG_ENGLISH).
    LANGID GetUserDefaultUILanguage();
    LANGID GetSystemDefaultUILanguage();
    // Wine's version text; null when not running on Wine.
    const char* WineGetVersion();
    // Fallback E_FAIL.
    HRESULT CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                 SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1,
                                 DWORD authnLevel, DWORD impLevel, void* authList,
                                 DWORD capabilities, void* reserved3);
    HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService,
                              OLECHAR* serverPrincipalName, DWORD authnLevel, DWORD impLevel,
                              RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities);
    // Fallback E_FAIL; the callers then load their icons the older way.
    HRESULT LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon);
    HRESULT LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon);
    // The shell is loaded only when first needed, with the libraries it brings along. Fallbacks:
    // 0, and FALSE with ERROR_PROC_NOT_FOUND.
    DWORD_PTR SHGetFileInfoW(const wchar_t* path, DWORD attributes, void* info, UINT infoSize, UINT flags);
    BOOL ShellExecuteExW(void* executeInfo);
    BOOL Shell_NotifyIconW(DWORD command, void* notifyIconData);

private:
    enum LibraryIndex { KERNEL, NTDLL, OLE, COMMON_CONTROLS, SHELL, LIBRARY_COUNT };
    enum FunctionIndex {
        TICK_COUNT_64,
        USER_UI_LANGUAGE,
        SYSTEM_UI_LANGUAGE,
        WINE_VERSION,
        CO_INITIALIZE_SECURITY,
        CO_SET_PROXY_BLANKET,
        LOAD_ICON_METRIC,
        LOAD_ICON_WITH_SCALE_DOWN,
        SH_GET_FILE_INFO,
        SHELL_EXECUTE_EX,
        SHELL_NOTIFY_ICON,
        FUNCTION_COUNT
    };
    // The entry point of a function, bound now if needed; null when it cannot be had.
    void* Entry(FunctionIndex function);

    const wchar_t* libraryNames[LIBRARY_COUNT];
    DynamicLibrary libraries[LIBRARY_COUNT];
    void* volatile entries[FUNCTION_COUNT];
    // A spin lock (binding is rare and short) that needs no constructor to run.
    volatile LONG bindLock;
};

// The process-wide table.
SystemApiTable& SystemApi();
