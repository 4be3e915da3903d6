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

// The primary monitor as this process sees it now, read on a new thread: that starts on the
// process's own desktop, whichever desktop the test's thread has moved to.
DWORD WINAPI ReadScreen(void* area)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    POINT origin = {0, 0};
    if (GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor))
        *static_cast<RECT*>(area) = monitor.rcMonitor;
    return 0;
}

RECT ScreenArea()
{
    RECT area = {};
    HANDLE thread = CreateThread(nullptr, 0, &ReadScreen, &area, 0, nullptr);
    if (thread) {
        WaitForSingleObject(thread, 10000);
        CloseHandle(thread);
    }
    return area;
}

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(ProductBalloon, NearlyReachedShowsOneBalloonInTheNotificationArea)
{
    // A desktop of its own with a taskbar, where the program runs. A Wine desktop of a size of
    // its own (explorer /desktop=name,WxH) sets the monitors of the whole prefix to that size, and
    // they stay so after it has ended: the programs started later in the prefix would fit their
    // windows into a smaller screen than the display's, and a window wider than that would stand
    // partly off the display, where a picture of the screen reads black. This one is the
    // screen's own size.
    const RECT screen = ScreenArea();
    ASSERT_FALSE(IsRectEmpty(&screen));
    const std::wstring size = std::to_wstring(screen.right - screen.left) + L"x" +
                              std::to_wstring(screen.bottom - screen.top);
    testsupport::ChildProcess desktop;
    ASSERT_TRUE(desktop.Start(L"C:\\windows\\explorer.exe", std::wstring(L"/desktop=") + DESKTOP + L"," + size +
                                                                L" \"" + testsupport::ProductExePath() + L"\""));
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

    // Once the desktop has gone, the programs started after this test see the screen as it was.
    desktop.Terminate();
    const RECT after = ScreenArea();
    EXPECT_TRUE(EqualRect(&screen, &after))
        << "screen " << Describe(after) << " after the test's desktop, " << Describe(screen) << " before";
}

}  // namespace
