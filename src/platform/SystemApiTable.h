// Single system functions that older Windows versions lack (or that the program does not want to
// import): each is bound on its first call and answers with a fixed fallback when the library or
// the entry point is missing.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <commctrl.h>
#include <wincrypt.h>

#include <new>

#include "platform/DynamicLibrary.h"
#include "platform/Handles.h"

// The native records of NtCreateFile (<winternl.h>), declared here only by name: the system
// headers' own tags, reserved names that only this declaration may use.
struct _OBJECT_ATTRIBUTES;  // NOLINT(bugprone-reserved-identifier)
struct _IO_STATUS_BLOCK;    // NOLINT(bugprone-reserved-identifier)

class SystemApiTable
{
public:
    // The library each group of functions is looked up in; tests name missing ones.
    struct Libraries
    {
        const wchar_t* kernel;          // GetTickCount64, the UI languages, IsWow64Process, WerRegisterFile
        const wchar_t* ntdll;           // wine_get_version, NtCreateFile
        const wchar_t* ole;             // CoInitializeEx, CoInitializeSecurity, CoSetProxyBlanket
        const wchar_t* commonControls;  // LoadIconMetric, LoadIconWithScaleDown, InitCommonControlsEx, DllGetVersion
        const wchar_t* shell;           // SHGetFileInfoW, ShellExecuteExW, Shell_NotifyIconW
        const wchar_t* user;            // SetProcessDPIAware, TrackMouseEvent
        const wchar_t* theme;           // the theme functions
        const wchar_t* multimedia;      // timeGetTime
        const wchar_t* crypt;           // CryptProtectData, CryptUnprotectData
    };
    static constexpr Libraries SystemLibraries()
    {
        return Libraries{L"kernel32.dll", L"ntdll.dll",   L"ole32.dll", L"comctl32.dll", L"shell32.dll",
                         L"user32.dll",   L"uxtheme.dll", L"winmm.dll", L"crypt32.dll"};
    }

    // Constant-initialised, so that the process-wide table exists before any constructor runs.
    constexpr SystemApiTable() : SystemApiTable(SystemLibraries()) {}
    explicit constexpr SystemApiTable(const Libraries& names)
        : libraryNames{names.kernel, names.ntdll, names.ole,        names.commonControls, names.shell,
                       names.user,   names.theme, names.multimedia, names.crypt},
          libraries(), entries(), bindLock(0)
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
                                 SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1, DWORD authnLevel,
                                 DWORD impLevel, void* authList, DWORD capabilities, void* reserved3);
    HRESULT CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService, OLECHAR* serverPrincipalName,
                              DWORD authnLevel, DWORD impLevel, RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities);
    // Fallback E_FAIL; the callers then load their icons the older way.
    HRESULT LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon);
    HRESULT LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon);
    // The shell is loaded only when first needed, with the libraries it brings along. Fallbacks:
    // 0, and FALSE with ERROR_PROC_NOT_FOUND.
    DWORD_PTR SHGetFileInfoW(const wchar_t* path, DWORD attributes, void* info, UINT infoSize, UINT flags);
    BOOL ShellExecuteExW(void* executeInfo);
    BOOL Shell_NotifyIconW(DWORD command, void* notifyIconData);
    // FALSE with ERROR_PROC_NOT_FOUND: a system without WOW64.
    BOOL IsWow64Process(HANDLE process, BOOL* wow64);
    // E_FAIL; the caller then initialises COM the older way.
    HRESULT CoInitializeEx(void* reserved, DWORD coinitFlags);
    // FALSE; the caller then calls InitCommonControls.
    BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes);
    // The common controls' DllGetVersion (a DLLVERSIONINFO record); E_FAIL.
    HRESULT CommonControlsDllGetVersion(void* versionInfo);
    // FALSE.
    BOOL SetProcessDPIAware();
    // FALSE; HasTrackMouseEvent tells callers that watch the pointer themselves instead.
    BOOL TrackMouseEvent(TRACKMOUSEEVENT* request);
    int HasTrackMouseEvent();
    // The theme functions. Fallbacks null (no theme), FALSE and E_FAIL: the window is drawn the
    // classic way. HasThemeLibrary: the three every themed drawing needs are there.
    int HasThemeLibrary();
    HANDLE OpenThemeData(HWND window, const wchar_t* classList);
    HRESULT CloseThemeData(HANDLE theme);
    BOOL IsThemeActive();
    HRESULT DrawThemeBackground(HANDLE theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
    BOOL IsThemeBackgroundPartiallyTransparent(HANDLE theme, int part, int state);
    HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);
    HRESULT GetThemeEnumValue(HANDLE theme, int part, int state, int property, int* value);
    HRESULT GetThemeColor(HANDLE theme, int part, int state, int property, COLORREF* color);
    HANDLE GetWindowTheme(HWND window);
    HRESULT EnableThemeDialogTexture(HWND window, DWORD options);
    // Milliseconds; fallback GetTickCount.
    DWORD TimeGetTime();
    // E_NOTIMPL: the file is not registered.
    HRESULT WerRegisterFile(const wchar_t* path, int fileType, DWORD flags);
    // The Data Protection API, loaded only when a protected setting is read or written. FALSE
    // with ERROR_PROC_NOT_FOUND: nothing is protected or unprotected.
    BOOL CryptProtectData(DATA_BLOB* dataIn, const wchar_t* description, DATA_BLOB* entropy, void* reserved,
                          CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
    BOOL CryptUnprotectData(DATA_BLOB* dataIn, wchar_t** description, DATA_BLOB* entropy, void* reserved,
                            CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut);
    // Creates a file from its native path (\??\C:\...), which needs no conversion from a DOS
    // path and so nothing from the process heap. STATUS_NOT_IMPLEMENTED (0xC0000002).
    LONG NtCreateFile(HANDLE* file, ACCESS_MASK access, _OBJECT_ATTRIBUTES* attributes, _IO_STATUS_BLOCK* ioStatus,
                      LARGE_INTEGER* allocationSize, ULONG fileAttributes, ULONG shareAccess, ULONG disposition,
                      ULONG options, void* extendedAttributes, ULONG extendedAttributesLength);
    // Bind now, so that a later call (after a crash) loads no library: 1 when the function is there.
    int HasNtCreateFile();
    int HasWerRegisterFile();

private:
    enum LibraryIndex
    {
        KERNEL,
        NTDLL,
        OLE,
        COMMON_CONTROLS,
        SHELL,
        USER,
        THEME,
        MULTIMEDIA,
        CRYPT,
        LIBRARY_COUNT
    };
    enum FunctionIndex
    {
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
        IS_WOW64_PROCESS,
        CO_INITIALIZE_EX,
        INIT_COMMON_CONTROLS_EX,
        COMMON_CONTROLS_DLL_GET_VERSION,
        SET_PROCESS_DPI_AWARE,
        TRACK_MOUSE_EVENT,
        GET_WINDOW_THEME,
        ENABLE_THEME_DIALOG_TEXTURE,
        OPEN_THEME_DATA,
        CLOSE_THEME_DATA,
        IS_THEME_ACTIVE,
        DRAW_THEME_BACKGROUND,
        IS_THEME_BACKGROUND_PARTIALLY_TRANSPARENT,
        DRAW_THEME_PARENT_BACKGROUND,
        GET_THEME_ENUM_VALUE,
        GET_THEME_COLOR,
        TIME_GET_TIME,
        WER_REGISTER_FILE,
        CRYPT_PROTECT_DATA,
        CRYPT_UNPROTECT_DATA,
        NT_CREATE_FILE,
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

// The table an object calls through: the process-wide one, or a table of its own that looks in
// other libraries (tests stand in for a system that lacks one).
class SystemFunctions
{
public:
    SystemFunctions() : own(), table(&SystemApi()) {}
    explicit SystemFunctions(const SystemApiTable::Libraries& libraries)
        : own(new (std::nothrow) SystemApiTable(libraries)), table(own ? own.Get() : &SystemApi())
    {
    }
    SystemFunctions(const SystemFunctions&) = delete;
    SystemFunctions& operator=(const SystemFunctions&) = delete;

    SystemApiTable& Table() const { return *table; }
    SystemApiTable* operator->() const { return table; }

private:
    OwnedObject<SystemApiTable> own;
    SystemApiTable* table;
};
