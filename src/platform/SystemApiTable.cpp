#include "platform/SystemApiTable.h"

#include <winternl.h>

namespace {

struct FunctionBinding
{
    int library;
    const char* name;
};

// Indexed like SystemApiTable::FunctionIndex; library indexes like LibraryIndex (0 kernel32,
// 1 ntdll, 2 ole32, 3 comctl32, 4 shell32, 5 user32, 6 uxtheme, 7 winmm, 8 crypt32).
const FunctionBinding BINDINGS[] = {
    {0, "GetTickCount64"},
    {0, "GetUserDefaultUILanguage"},
    {0, "GetSystemDefaultUILanguage"},
    {1, "wine_get_version"},
    {2, "CoInitializeSecurity"},
    {2, "CoSetProxyBlanket"},
    {3, "LoadIconMetric"},
    {3, "LoadIconWithScaleDown"},
    {4, "SHGetFileInfoW"},
    {4, "ShellExecuteExW"},
    {4, "Shell_NotifyIconW"},
    {0, "IsWow64Process"},
    {2, "CoInitializeEx"},
    {3, "InitCommonControlsEx"},
    {3, "DllGetVersion"},
    {5, "SetProcessDPIAware"},
    {5, "TrackMouseEvent"},
    {6, "GetWindowTheme"},
    {6, "EnableThemeDialogTexture"},
    {6, "OpenThemeData"},
    {6, "CloseThemeData"},
    {6, "IsThemeActive"},
    {6, "DrawThemeBackground"},
    {6, "IsThemeBackgroundPartiallyTransparent"},
    {6, "DrawThemeParentBackground"},
    {6, "GetThemeEnumValue"},
    {6, "GetThemeColor"},
    {7, "timeGetTime"},
    {0, "WerRegisterFile"},
    {8, "CryptProtectData"},
    {8, "CryptUnprotectData"},
    {1, "NtCreateFile"},
};

const LANGID FALLBACK_LANGUAGE = 9;  // LANG_ENGLISH
const LONG STATUS_NOT_IMPLEMENTED_CODE = static_cast<LONG>(0xC0000002);

typedef ULONGLONG(WINAPI* TickCount64Function)();
typedef LANGID(WINAPI* LanguageFunction)();
typedef const char*(__cdecl* WineVersionFunction)();
typedef HRESULT(WINAPI* CoInitializeSecurityFunction)(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*,
                                                      DWORD, DWORD, void*, DWORD, void*);
typedef HRESULT(WINAPI* CoSetProxyBlanketFunction)(IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, DWORD,
                                                   RPC_AUTH_IDENTITY_HANDLE, DWORD);
typedef HRESULT(WINAPI* LoadIconMetricFunction)(HINSTANCE, PCWSTR, int, HICON*);
typedef HRESULT(WINAPI* LoadIconWithScaleDownFunction)(HINSTANCE, PCWSTR, int, int, HICON*);
typedef DWORD_PTR(WINAPI* SHGetFileInfoFunction)(const wchar_t*, DWORD, void*, UINT, UINT);
typedef BOOL(WINAPI* ShellExecuteExFunction)(void*);
typedef BOOL(WINAPI* ShellNotifyIconFunction)(DWORD, void*);
typedef BOOL(WINAPI* IsWow64ProcessFunction)(HANDLE, BOOL*);
typedef HRESULT(WINAPI* CoInitializeExFunction)(void*, DWORD);
typedef BOOL(WINAPI* InitCommonControlsExFunction)(const INITCOMMONCONTROLSEX*);
typedef HRESULT(CALLBACK* DllGetVersionFunction)(void*);
typedef BOOL(WINAPI* SetProcessDpiAwareFunction)();
typedef BOOL(WINAPI* TrackMouseEventFunction)(TRACKMOUSEEVENT*);
typedef HANDLE(WINAPI* GetWindowThemeFunction)(HWND);
typedef HRESULT(WINAPI* EnableThemeDialogTextureFunction)(HWND, DWORD);
typedef HANDLE(WINAPI* OpenThemeDataFunction)(HWND, LPCWSTR);
typedef HRESULT(WINAPI* CloseThemeDataFunction)(HANDLE);
typedef BOOL(WINAPI* IsThemeActiveFunction)();
typedef HRESULT(WINAPI* DrawThemeBackgroundFunction)(HANDLE, HDC, int, int, const RECT*, const RECT*);
typedef BOOL(WINAPI* IsThemeBackgroundPartiallyTransparentFunction)(HANDLE, int, int);
typedef HRESULT(WINAPI* DrawThemeParentBackgroundFunction)(HWND, HDC, const RECT*);
typedef HRESULT(WINAPI* GetThemeEnumValueFunction)(HANDLE, int, int, int, int*);
typedef HRESULT(WINAPI* GetThemeColorFunction)(HANDLE, int, int, int, COLORREF*);
typedef DWORD(WINAPI* TimeGetTimeFunction)();
typedef HRESULT(WINAPI* WerRegisterFileFunction)(PCWSTR, int, DWORD);
typedef BOOL(WINAPI* CryptProtectDataFunction)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                                               DWORD, DATA_BLOB*);
typedef BOOL(WINAPI* CryptUnprotectDataFunction)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                                                 DWORD, DATA_BLOB*);
typedef LONG(WINAPI* NtCreateFileFunction)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*, LARGE_INTEGER*,
                                           ULONG, ULONG, ULONG, ULONG, void*, ULONG);

template <class F>
F As(void* entry)
{
    return reinterpret_cast<F>(entry);
}

}  // namespace

namespace {
SystemApiTable theSystemApiTable;
}

void* SystemApiTable::Entry(FunctionIndex function)
{
    void* entry = entries[function];
    if (entry)
        return entry;
    // Binding loads a library and stores a pointer: one thread at a time, so that two callers
    // never unload each other's library.
    while (InterlockedCompareExchange(&bindLock, 1, 0) != 0)
        Sleep(0);
    entry = entries[function];
    if (!entry) {
        DynamicLibrary& library = libraries[BINDINGS[function].library];
        if (!library.IsLoaded())
            library.Load(libraryNames[BINDINGS[function].library]);
        entry = reinterpret_cast<void*>(library.GetEntry(BINDINGS[function].name));
        if (entry)
            InterlockedExchangePointer(const_cast<void**>(&entries[function]), entry);
    }
    InterlockedExchange(&bindLock, 0);
    return entry;
}

ULONGLONG SystemApiTable::GetTickCount64()
{
    void* entry = Entry(TICK_COUNT_64);
    return entry ? As<TickCount64Function>(entry)() : static_cast<ULONGLONG>(::GetTickCount());
}

LANGID SystemApiTable::GetUserDefaultUILanguage()
{
    void* entry = Entry(USER_UI_LANGUAGE);
    return entry ? As<LanguageFunction>(entry)() : FALLBACK_LANGUAGE;
}

LANGID SystemApiTable::GetSystemDefaultUILanguage()
{
    void* entry = Entry(SYSTEM_UI_LANGUAGE);
    return entry ? As<LanguageFunction>(entry)() : FALLBACK_LANGUAGE;
}

const char* SystemApiTable::WineGetVersion()
{
    void* entry = Entry(WINE_VERSION);
    return entry ? As<WineVersionFunction>(entry)() : nullptr;
}

HRESULT SystemApiTable::CoInitializeSecurity(PSECURITY_DESCRIPTOR descriptor, LONG authServiceCount,
                                             SOLE_AUTHENTICATION_SERVICE* authServices, void* reserved1,
                                             DWORD authnLevel, DWORD impLevel, void* authList, DWORD capabilities,
                                             void* reserved3)
{
    void* entry = Entry(CO_INITIALIZE_SECURITY);
    if (!entry)
        return E_FAIL;
    return As<CoInitializeSecurityFunction>(entry)(descriptor, authServiceCount, authServices, reserved1, authnLevel,
                                                   impLevel, authList, capabilities, reserved3);
}

HRESULT SystemApiTable::CoSetProxyBlanket(IUnknown* proxy, DWORD authnService, DWORD authzService,
                                          OLECHAR* serverPrincipalName, DWORD authnLevel, DWORD impLevel,
                                          RPC_AUTH_IDENTITY_HANDLE authInfo, DWORD capabilities)
{
    void* entry = Entry(CO_SET_PROXY_BLANKET);
    if (!entry)
        return E_FAIL;
    return As<CoSetProxyBlanketFunction>(entry)(proxy, authnService, authzService, serverPrincipalName, authnLevel,
                                                impLevel, authInfo, capabilities);
}

HRESULT SystemApiTable::LoadIconMetric(HINSTANCE instance, PCWSTR name, int metric, HICON* icon)
{
    void* entry = Entry(LOAD_ICON_METRIC);
    if (!entry)
        return E_FAIL;
    return As<LoadIconMetricFunction>(entry)(instance, name, metric, icon);
}

HRESULT SystemApiTable::LoadIconWithScaleDown(HINSTANCE instance, PCWSTR name, int cx, int cy, HICON* icon)
{
    void* entry = Entry(LOAD_ICON_WITH_SCALE_DOWN);
    if (!entry)
        return E_FAIL;
    return As<LoadIconWithScaleDownFunction>(entry)(instance, name, cx, cy, icon);
}

DWORD_PTR SystemApiTable::SHGetFileInfoW(const wchar_t* path, DWORD attributes, void* info, UINT infoSize, UINT flags)
{
    void* entry = Entry(SH_GET_FILE_INFO);
    return entry ? As<SHGetFileInfoFunction>(entry)(path, attributes, info, infoSize, flags) : 0;
}

BOOL SystemApiTable::ShellExecuteExW(void* executeInfo)
{
    void* entry = Entry(SHELL_EXECUTE_EX);
    if (!entry) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return As<ShellExecuteExFunction>(entry)(executeInfo);
}

BOOL SystemApiTable::Shell_NotifyIconW(DWORD command, void* notifyIconData)
{
    void* entry = Entry(SHELL_NOTIFY_ICON);
    if (!entry) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return As<ShellNotifyIconFunction>(entry)(command, notifyIconData);
}

BOOL SystemApiTable::IsWow64Process(HANDLE process, BOOL* wow64)
{
    void* entry = Entry(IS_WOW64_PROCESS);
    if (!entry) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return As<IsWow64ProcessFunction>(entry)(process, wow64);
}

HRESULT SystemApiTable::CoInitializeEx(void* reserved, DWORD coinitFlags)
{
    void* entry = Entry(CO_INITIALIZE_EX);
    return entry ? As<CoInitializeExFunction>(entry)(reserved, coinitFlags) : E_FAIL;
}

BOOL SystemApiTable::InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes)
{
    void* entry = Entry(INIT_COMMON_CONTROLS_EX);
    return entry ? As<InitCommonControlsExFunction>(entry)(classes) : FALSE;
}

HRESULT SystemApiTable::CommonControlsDllGetVersion(void* versionInfo)
{
    void* entry = Entry(COMMON_CONTROLS_DLL_GET_VERSION);
    return entry ? As<DllGetVersionFunction>(entry)(versionInfo) : E_FAIL;
}

BOOL SystemApiTable::SetProcessDPIAware()
{
    void* entry = Entry(SET_PROCESS_DPI_AWARE);
    return entry ? As<SetProcessDpiAwareFunction>(entry)() : FALSE;
}

BOOL SystemApiTable::TrackMouseEvent(TRACKMOUSEEVENT* request)
{
    void* entry = Entry(TRACK_MOUSE_EVENT);
    return entry ? As<TrackMouseEventFunction>(entry)(request) : FALSE;
}

int SystemApiTable::HasTrackMouseEvent() { return Entry(TRACK_MOUSE_EVENT) ? 1 : 0; }

HANDLE SystemApiTable::GetWindowTheme(HWND window)
{
    void* entry = Entry(GET_WINDOW_THEME);
    return entry ? As<GetWindowThemeFunction>(entry)(window) : nullptr;
}

HRESULT SystemApiTable::EnableThemeDialogTexture(HWND window, DWORD options)
{
    void* entry = Entry(ENABLE_THEME_DIALOG_TEXTURE);
    return entry ? As<EnableThemeDialogTextureFunction>(entry)(window, options) : E_FAIL;
}

int SystemApiTable::HasThemeLibrary()
{
    return Entry(OPEN_THEME_DATA) && Entry(CLOSE_THEME_DATA) && Entry(IS_THEME_ACTIVE) ? 1 : 0;
}

HANDLE SystemApiTable::OpenThemeData(HWND window, const wchar_t* classList)
{
    void* entry = Entry(OPEN_THEME_DATA);
    return entry ? As<OpenThemeDataFunction>(entry)(window, classList) : nullptr;
}

HRESULT SystemApiTable::CloseThemeData(HANDLE theme)
{
    void* entry = Entry(CLOSE_THEME_DATA);
    return entry ? As<CloseThemeDataFunction>(entry)(theme) : E_FAIL;
}

BOOL SystemApiTable::IsThemeActive()
{
    void* entry = Entry(IS_THEME_ACTIVE);
    return entry ? As<IsThemeActiveFunction>(entry)() : FALSE;
}

HRESULT SystemApiTable::DrawThemeBackground(HANDLE theme, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip)
{
    void* entry = Entry(DRAW_THEME_BACKGROUND);
    return entry ? As<DrawThemeBackgroundFunction>(entry)(theme, dc, part, state, rect, clip) : E_FAIL;
}

BOOL SystemApiTable::IsThemeBackgroundPartiallyTransparent(HANDLE theme, int part, int state)
{
    void* entry = Entry(IS_THEME_BACKGROUND_PARTIALLY_TRANSPARENT);
    return entry ? As<IsThemeBackgroundPartiallyTransparentFunction>(entry)(theme, part, state) : FALSE;
}

HRESULT SystemApiTable::DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect)
{
    void* entry = Entry(DRAW_THEME_PARENT_BACKGROUND);
    return entry ? As<DrawThemeParentBackgroundFunction>(entry)(window, dc, rect) : E_FAIL;
}

HRESULT SystemApiTable::GetThemeEnumValue(HANDLE theme, int part, int state, int property, int* value)
{
    void* entry = Entry(GET_THEME_ENUM_VALUE);
    return entry ? As<GetThemeEnumValueFunction>(entry)(theme, part, state, property, value) : E_FAIL;
}

HRESULT SystemApiTable::GetThemeColor(HANDLE theme, int part, int state, int property, COLORREF* color)
{
    void* entry = Entry(GET_THEME_COLOR);
    return entry ? As<GetThemeColorFunction>(entry)(theme, part, state, property, color) : E_FAIL;
}

DWORD SystemApiTable::TimeGetTime()
{
    void* entry = Entry(TIME_GET_TIME);
    return entry ? As<TimeGetTimeFunction>(entry)() : ::GetTickCount();
}

HRESULT SystemApiTable::WerRegisterFile(const wchar_t* path, int fileType, DWORD flags)
{
    void* entry = Entry(WER_REGISTER_FILE);
    return entry ? As<WerRegisterFileFunction>(entry)(path, fileType, flags) : E_NOTIMPL;
}

BOOL SystemApiTable::CryptProtectData(DATA_BLOB* dataIn, const wchar_t* description, DATA_BLOB* entropy, void* reserved,
                                      CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut)
{
    void* entry = Entry(CRYPT_PROTECT_DATA);
    if (!entry) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return As<CryptProtectDataFunction>(entry)(dataIn, description, entropy, reserved, prompt, flags, dataOut);
}

BOOL SystemApiTable::CryptUnprotectData(DATA_BLOB* dataIn, wchar_t** description, DATA_BLOB* entropy, void* reserved,
                                        CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* dataOut)
{
    void* entry = Entry(CRYPT_UNPROTECT_DATA);
    if (!entry) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return As<CryptUnprotectDataFunction>(entry)(dataIn, description, entropy, reserved, prompt, flags, dataOut);
}

int SystemApiTable::HasWerRegisterFile() { return Entry(WER_REGISTER_FILE) ? 1 : 0; }

LONG SystemApiTable::NtCreateFile(HANDLE* file, ACCESS_MASK access, _OBJECT_ATTRIBUTES* attributes,
                                  _IO_STATUS_BLOCK* ioStatus, LARGE_INTEGER* allocationSize, ULONG fileAttributes,
                                  ULONG shareAccess, ULONG disposition, ULONG options, void* extendedAttributes,
                                  ULONG extendedAttributesLength)
{
    void* entry = Entry(NT_CREATE_FILE);
    if (!entry)
        return STATUS_NOT_IMPLEMENTED_CODE;
    return As<NtCreateFileFunction>(entry)(file, access, attributes, ioStatus, allocationSize, fileAttributes,
                                           shareAccess, disposition, options, extendedAttributes,
                                           extendedAttributesLength);
}

int SystemApiTable::HasNtCreateFile() { return Entry(NT_CREATE_FILE) ? 1 : 0; }

SystemApiTable& SystemApi() { return theSystemApiTable; }
