// Run-time binding of single system functions: real entry points under Wine, fixed fallbacks
// when the library or the entry point is missing.
#include "platform/SystemApiTable.h"

#include <shellapi.h>

#include <gtest/gtest.h>
#include <string.h>

namespace {

SystemApiTable::Libraries AllNamed(const wchar_t* name)
{
    SystemApiTable::Libraries names = {name, name, name, name, name, name, name, name, name};
    return names;
}

TEST(SystemApiTable, CallsTheSystemFunctionsWhenPresent)
{
    SystemApiTable& table = SystemApi();
    ULONGLONG before = ::GetTickCount64();
    ULONGLONG ticks = table.GetTickCount64();
    EXPECT_LE(before, ticks);
    EXPECT_LE(ticks, ::GetTickCount64());
    EXPECT_EQ(::GetUserDefaultUILanguage(), table.GetUserDefaultUILanguage());
    EXPECT_EQ(::GetSystemDefaultUILanguage(), table.GetSystemDefaultUILanguage());
    const char* wine = table.WineGetVersion();
    ASSERT_NE(nullptr, wine) << "these tests run under Wine";
    EXPECT_GT(strlen(wine), 0u);

    HICON icon = nullptr;
    EXPECT_EQ(S_OK, table.LoadIconMetric(nullptr, MAKEINTRESOURCEW(32516), 0, &icon));  // IDI_INFORMATION
    EXPECT_NE(nullptr, icon);
    if (icon)
        DestroyIcon(icon);
    icon = nullptr;
    EXPECT_EQ(S_OK, table.LoadIconWithScaleDown(nullptr, MAKEINTRESOURCEW(32516), 24, 24, &icon));
    EXPECT_NE(nullptr, icon);
    if (icon)
        DestroyIcon(icon);

    wchar_t windows[MAX_PATH];
    ASSERT_NE(0u, GetWindowsDirectoryW(windows, MAX_PATH));
    SHFILEINFOW info = {};
    EXPECT_NE(0u, table.SHGetFileInfoW(windows, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        << "the shell's system image list";

    BOOL wow64 = TRUE;
    EXPECT_TRUE(table.IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64) << "a 32-bit prefix";
    EXPECT_EQ(1, table.HasTrackMouseEvent());
    EXPECT_EQ(1, table.HasThemeLibrary());
    typedef DWORD(WINAPI * TimeFunction)();
    TimeFunction systemTime = reinterpret_cast<TimeFunction>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"winmm.dll"), "timeGetTime")));
    ASSERT_NE(nullptr, systemTime);
    DWORD beforeTime = systemTime();
    DWORD time = table.TimeGetTime();
    EXPECT_LE(beforeTime, time);
    EXPECT_LE(time, systemTime());

    // The Data Protection API keeps to its entropy: another opens nothing.
    BYTE clear[] = {'p', 0, 'w', 0, 0, 0};
    BYTE ownEntropy[] = {1, 2, 3}, otherEntropy[] = {1, 2, 4};
    DATA_BLOB in = {sizeof(clear), clear}, own = {sizeof(ownEntropy), ownEntropy};
    DATA_BLOB other = {sizeof(otherEntropy), otherEntropy}, blob = {0, nullptr}, out = {0, nullptr};
    ASSERT_TRUE(table.CryptProtectData(&in, nullptr, &own, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &blob));
    EXPECT_FALSE(table.CryptUnprotectData(&blob, nullptr, &other, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_FALSE(table.CryptUnprotectData(&blob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    ASSERT_TRUE(table.CryptUnprotectData(&blob, nullptr, &own, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    ASSERT_EQ(sizeof(clear), out.cbData);
    EXPECT_EQ(0, memcmp(clear, out.pbData, sizeof(clear)));
    LocalFree(out.pbData);
    LocalFree(blob.pbData);
    EXPECT_EQ(1, table.HasNtCreateFile());
    EXPECT_EQ(1, table.HasWerRegisterFile());
}

// Each row: the libraries the table is told to use. A library that does not exist, and one that
// exists but exports none of the functions, both give the fallbacks.
class SystemApiFallback : public testing::TestWithParam<const wchar_t*>
{
};

TEST_P(SystemApiFallback, AnswersWithTheFixedFallbacks)
{
    SystemApiTable table(AllNamed(GetParam()));
    EXPECT_EQ(9, table.GetUserDefaultUILanguage());
    EXPECT_EQ(9, table.GetSystemDefaultUILanguage());
    EXPECT_EQ(nullptr, table.WineGetVersion());
    DWORD before = GetTickCount();
    ULONGLONG ticks = table.GetTickCount64();
    EXPECT_LE(before, ticks);
    EXPECT_LE(ticks, GetTickCount());
    EXPECT_EQ(E_FAIL, table.CoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr));
    EXPECT_EQ(E_FAIL, table.CoSetProxyBlanket(nullptr, 0, 0, nullptr, 0, 0, nullptr, 0));
    HICON icon = nullptr;
    EXPECT_EQ(E_FAIL, table.LoadIconMetric(nullptr, MAKEINTRESOURCEW(32516), 0, &icon));
    EXPECT_EQ(E_FAIL, table.LoadIconWithScaleDown(nullptr, MAKEINTRESOURCEW(32516), 16, 16, &icon));
    EXPECT_EQ(nullptr, icon);
    SHFILEINFOW info = {};
    EXPECT_EQ(0u, table.SHGetFileInfoW(L"C:\\windows", 0, &info, sizeof(info), SHGFI_SYSICONINDEX));
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    SetLastError(0);
    EXPECT_FALSE(table.ShellExecuteExW(&execute));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    NOTIFYICONDATAW notify = {};
    notify.cbSize = sizeof(notify);
    EXPECT_FALSE(table.Shell_NotifyIconW(NIM_DELETE, &notify));
    BOOL wow64 = TRUE;
    SetLastError(0);
    EXPECT_FALSE(table.IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_EQ(E_FAIL, table.CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    INITCOMMONCONTROLSEX classes = {sizeof(classes), ICC_TAB_CLASSES};
    EXPECT_FALSE(table.InitCommonControlsEx(&classes));
    DWORD version[5] = {sizeof(version), 0, 0, 0, 0};
    EXPECT_EQ(E_FAIL, table.CommonControlsDllGetVersion(version));
    EXPECT_FALSE(table.SetProcessDPIAware());
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, GetDesktopWindow(), HOVER_DEFAULT};
    EXPECT_FALSE(table.TrackMouseEvent(&track));
    EXPECT_EQ(0, table.HasTrackMouseEvent());
    EXPECT_EQ(nullptr, table.GetWindowTheme(GetDesktopWindow()));
    EXPECT_EQ(E_FAIL, table.EnableThemeDialogTexture(GetDesktopWindow(), 6));
    EXPECT_EQ(0, table.HasThemeLibrary());
    EXPECT_EQ(nullptr, table.OpenThemeData(GetDesktopWindow(), L"BUTTON"));
    EXPECT_FALSE(table.IsThemeActive());
    RECT area = {0, 0, 10, 10};
    EXPECT_EQ(E_FAIL, table.DrawThemeBackground(nullptr, nullptr, 1, 1, &area, nullptr));
    COLORREF colour = 0;
    EXPECT_EQ(E_FAIL, table.GetThemeColor(nullptr, 0, 0, 3802, &colour));
    DWORD beforeTime = GetTickCount();
    DWORD time = table.TimeGetTime();
    EXPECT_LE(beforeTime, time);
    EXPECT_LE(time, GetTickCount());
    EXPECT_EQ(E_NOTIMPL, table.WerRegisterFile(L"C:\\report.txt", 2, 2));
    BYTE clear[] = {0, 0};
    DATA_BLOB in = {sizeof(clear), clear}, out = {0, nullptr};
    SetLastError(0);
    EXPECT_FALSE(table.CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    SetLastError(0);
    EXPECT_FALSE(table.CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, out.pbData);
    EXPECT_EQ(0, table.HasWerRegisterFile());
    HANDLE file = nullptr;
    EXPECT_EQ(static_cast<LONG>(0xC0000002),  // STATUS_NOT_IMPLEMENTED
              table.NtCreateFile(&file, GENERIC_WRITE, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0));
    EXPECT_EQ(nullptr, file);
    EXPECT_EQ(0, table.HasNtCreateFile());
    // A second call looks again and still falls back.
    EXPECT_EQ(9, table.GetUserDefaultUILanguage());
}

INSTANTIATE_TEST_SUITE_P(MissingLibraryOrEntry, SystemApiFallback,
                         testing::Values(L"veromark_no_such_library.dll", L"version.dll"));

}  // namespace
