// The running program on a Wine desktop with a taskbar: a "nearly reached" warning shows its
// balloon in the notification area once, the program's own timer takes it away, and a second
// warning within four hours shows none.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "support/CompiledResources.h"
#include "support/Pixels.h"
#include "support/WineApp.h"

namespace {

const std::wstring TITLE = testsupport::ProductWindowTitle();
const wchar_t* const DESKTOP = L"VeromarkTray";

using testsupport::ShellBalloons;

TEST(ProductBalloon, NearlyReachedShowsOneBalloonInTheNotificationArea)
{
    // A desktop of its own with a taskbar, where the program runs.
    testsupport::ChildProcess desktop;
    ASSERT_TRUE(desktop.Start(L"C:\\windows\\explorer.exe", std::wstring(L"/desktop=") + DESKTOP + L",1024x768 \"" +
                                                                testsupport::ProductExePath() + L"\""));
    HDESK handle = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return (handle = OpenDesktopW(DESKTOP, 0, FALSE, GENERIC_ALL)) != nullptr; }, 15000));
    ASSERT_TRUE(SetThreadDesktop(handle)) << GetLastError();
    HWND window = nullptr;
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return (window = FindWindowW(nullptr, TITLE.c_str())) != nullptr; }, 20000));
    DWORD program = 0;
    GetWindowThreadProcessId(window, &program);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr; }, 10000));
    ASSERT_TRUE(ShellBalloons(program).empty());

    DWORD posted = GetTickCount();
    PostMessageW(window, MSG_LIMIT_NEARLY_REACHED, 0, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ShellBalloons(program).size() == 1; }, 10000));
    EXPECT_FALSE(testsupport::SaveSettledScreenshot(nullptr, L"tray-nearly-reached-balloon").empty());

    // After its 10 s the balloon goes (the program's own timer and Wine's shell both end it); Wine
    // never reports the end, so the icon stays until the program closes.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ShellBalloons(program).empty(); }, 20000));
    printf("balloon shown for %lu ms after the warning\n", GetTickCount() - posted);

    // Within four hours the next warning shows nothing. The shell, another process, marks no end
    // of what it was asked: no balloon within 2 s (the first showed well within that) is none.
    PostMessageW(window, MSG_LIMIT_NEARLY_REACHED, 0, 0);
    testsupport::WaitUntil([] { return false; }, 2000);
    EXPECT_TRUE(ShellBalloons(program).empty());

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !IsWindow(window); }, 15000));
    CloseDesktop(handle);
}

}  // namespace
