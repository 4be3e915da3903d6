// The notification-area icon: the requests it makes (recorded by a stand-in for Shell_NotifyIconW
// that may also pass them on to the real shell), the retry rule, the shell restart, the balloon's
// own timer and the icon loading without LoadIconMetric.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "support/WineApp.h"
#include "tray/NotifyRecorder.h"
#include "ui/TestIcons.h"
#include "ui/TrayIcon.h"

namespace {

using traytest::NotifyRecorder;

const UINT CALLBACK_MESSAGE = WM_APP + 4;

HMODULE Module() { return GetModuleHandleW(nullptr); }

int IconWidth(HICON icon)
{
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap;
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

OSVERSIONINFOW Release(DWORD platform, DWORD major, DWORD minor)
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

TEST(NotifyIconDataSize, FollowsTheRelease)
{
    struct
    {
        DWORD platform, major, minor, size;
    } const cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 936},                                      // 98
        {VER_PLATFORM_WIN32_NT, 4, 0, 936},       {VER_PLATFORM_WIN32_NT, 5, 0, 936},  // 2000: no item GUID yet
        {VER_PLATFORM_WIN32_NT, 5, 1, 952},                                            // XP
        {VER_PLATFORM_WIN32_NT, 5, 2, 952},       {VER_PLATFORM_WIN32_NT, 6, 0, 956},  // Vista: the balloon icon too
        {VER_PLATFORM_WIN32_NT, 6, 1, 956},       {VER_PLATFORM_WIN32_NT, 10, 0, 956},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.size, NotifyIconDataSizeFor(Release(c.platform, c.major, c.minor))) << c.major << "." << c.minor;
    EXPECT_EQ(sizeof(NOTIFYICONDATAW), NotifyIconDataSize()) << "the prefix plays a Windows of 6.0 or later";
}

// A window of the test's own that receives the icon's callbacks and runs its timers.
class TrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NotifyRecorder::Reset();
        owner = CreateWindowExW(0, L"Static", L"tray owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(nullptr, owner);
    }
    void TearDown() override
    {
        tray.Remove();
        NotifyRecorder::forwardToShell = false;
        DestroyWindow(owner);
    }
    // Records, and lets the real shell answer.
    void UseShell()
    {
        NotifyRecorder::forwardToShell = true;
        tray.SetShellFunctions(&NotifyRecorder::Notify, &NotifyRecorder::Pause);
    }
    // Records, and answers as the stand-in is told.
    void UseStandIn() { tray.SetShellFunctions(&NotifyRecorder::Notify, &NotifyRecorder::Pause); }
    int AddTestIcon(const wchar_t* tip = L"Veromark 4G Utility")
    {
        return tray.AddFromResource(owner, IDI_TEST_SIZES, CALLBACK_MESSAGE, tip, Module());
    }
    // The real shell's own answer, outside the object: whether it still has the icon.
    bool ShellHasIcon()
    {
        NOTIFYICONDATAW probe = {};
        probe.cbSize = sizeof(probe);
        probe.hWnd = owner;
        probe.uID = 1;
        probe.uFlags = NIF_TIP;
        lstrcpyW(probe.szTip, L"probe");
        return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
    }

    HWND owner = nullptr;
    TrayIcon tray;
};

TEST_F(TrayTest, AddsTheIconWithTheTipCutAndRefusesASecondAdd)
{
    UseShell();
    std::wstring tip(200, L'x');
    tip[126] = L'y';
    ASSERT_EQ(1, AddTestIcon(tip.c_str()));
    EXPECT_EQ(owner, tray.Owner());
    EXPECT_EQ(1, tray.IsAdded());
    EXPECT_TRUE(ShellHasIcon());

    ASSERT_EQ(2u, NotifyRecorder::calls.size());
    const NOTIFYICONDATAW& add = NotifyRecorder::calls[0].data;
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), NotifyRecorder::calls[0].command);
    EXPECT_EQ(956u, add.cbSize);
    EXPECT_EQ(owner, add.hWnd);
    EXPECT_EQ(1u, add.uID);
    EXPECT_EQ(7u, add.uFlags);
    EXPECT_EQ(CALLBACK_MESSAGE, add.uCallbackMessage);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), IconWidth(add.hIcon));
    EXPECT_EQ(127u, wcslen(add.szTip));
    EXPECT_EQ(std::wstring(126, L'x') + L"y", add.szTip);
    // The version request names no icon, so the icon keeps the classic callback.
    const NOTIFYICONDATAW& version = NotifyRecorder::calls[1].data;
    EXPECT_EQ(static_cast<DWORD>(NIM_SETVERSION), NotifyRecorder::calls[1].command);
    EXPECT_EQ(0u, version.uID);
    EXPECT_EQ(4u, version.uVersion);
    EXPECT_EQ(owner, version.hWnd);

    // A second add, with another tip: refused, nothing asked of the shell, nothing changed.
    HWND other = CreateWindowExW(0, L"Static", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, tray.AddFromResource(other, IDI_TEST_SIZES, CALLBACK_MESSAGE, L"other", Module()));
    EXPECT_EQ(2u, NotifyRecorder::calls.size());
    EXPECT_EQ(owner, tray.Owner());
    EXPECT_EQ(std::wstring(126, L'x') + L"y", tray.IconData().szTip);
    DestroyWindow(other);

    // Removing deletes icon 1 of the owner with no flags and frees the object for a new icon.
    ASSERT_EQ(1, tray.Remove());
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), NotifyRecorder::calls.back().command);
    EXPECT_EQ(1u, NotifyRecorder::calls.back().data.uID);
    EXPECT_EQ(0u, NotifyRecorder::calls.back().data.uFlags);
    EXPECT_EQ(nullptr, tray.Owner());
    EXPECT_FALSE(tray.WatchesTaskbar());
    EXPECT_FALSE(ShellHasIcon());
    EXPECT_EQ(0, tray.Remove()) << "nothing left to remove";
    ASSERT_EQ(1, AddTestIcon());
    EXPECT_TRUE(ShellHasIcon());
}

TEST_F(TrayTest, RetriesOnlyWhileTheShellTimesOut)
{
    UseStandIn();
    struct
    {
        int timeouts;
        DWORD command;
        DWORD error;
        int result;
        size_t calls;
        size_t pauses;
    } const cases[] = {
        {1, NIM_MODIFY, ERROR_TIMEOUT, 1, 2, 1},       {9, NIM_MODIFY, ERROR_TIMEOUT, 1, 10, 9},
        {10, NIM_MODIFY, ERROR_TIMEOUT, 0, 10, 10},  // the tenth failure is paused after, too
        {3, NIM_MODIFY, ERROR_ACCESS_DENIED, 0, 1, 0}, {1, NIM_SETVERSION, ERROR_TIMEOUT, 0, 1, 0},  // never repeated
    };
    for (const auto& c : cases) {
        NotifyRecorder::Reset();
        NotifyRecorder::failuresLeft = c.timeouts;
        NotifyRecorder::failureError = c.error;
        NOTIFYICONDATAW data = {};
        data.cbSize = 1;
        EXPECT_EQ(c.result, tray.Notify(c.command, &data)) << c.timeouts << " " << c.error;
        EXPECT_EQ(c.calls, NotifyRecorder::calls.size()) << c.timeouts << " " << c.error;
        EXPECT_EQ(c.pauses, NotifyRecorder::pauses.size()) << c.timeouts << " " << c.error;
        for (DWORD pause : NotifyRecorder::pauses)
            EXPECT_EQ(1000u, pause);
        EXPECT_EQ(956u, data.cbSize) << "the size is written into every request";
    }
}

TEST_F(TrayTest, ARefusedAddLeavesTheObjectFreeForTheNextWarning)
{
    UseStandIn();
    NotifyRecorder::failuresLeft = 1;
    NotifyRecorder::failureError = ERROR_ACCESS_DENIED;
    EXPECT_EQ(0, AddTestIcon());
    EXPECT_EQ(nullptr, tray.Owner());
    EXPECT_EQ(0, tray.IsAdded());
    EXPECT_FALSE(tray.WatchesTaskbar());
    EXPECT_EQ(0, tray.ShowBalloon(L"t", L"x", 10000, NIIF_INFO, -1, nullptr));
    EXPECT_EQ(0, tray.Remove());

    // The shell takes the next one.
    NotifyRecorder::calls.clear();
    EXPECT_EQ(1, AddTestIcon());
    EXPECT_EQ(owner, tray.Owner());
    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), NotifyRecorder::calls.at(0).command);
}

TEST_F(TrayTest, TheIconComesBackWhenTheShellRestarts)
{
    UseShell();
    ASSERT_EQ(1, AddTestIcon());
    ASSERT_TRUE(tray.WatchesTaskbar());
    UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    EXPECT_EQ(taskbarCreated, tray.TaskbarCreatedMessage());

    // The shell loses its icons, as a restarted shell has none, and announces its new taskbar
    // to every top-level window.
    NOTIFYICONDATAW gone = {};
    gone.cbSize = sizeof(gone);
    gone.hWnd = owner;
    gone.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
    ASSERT_FALSE(ShellHasIcon());
    size_t before = NotifyRecorder::calls.size();
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return NotifyRecorder::calls.size() > before; }, 5000));

    EXPECT_EQ(static_cast<DWORD>(NIM_ADD), NotifyRecorder::calls[before].command);
    EXPECT_STREQ(L"Veromark 4G Utility", NotifyRecorder::calls[before].data.szTip);
    EXPECT_TRUE(ShellHasIcon()) << "the icon is back without a call from the owner";
    EXPECT_EQ(1, tray.IsAdded());
    // Other messages reach the window's own procedure unchanged.
    SetWindowTextW(owner, L"still mine");
    EXPECT_EQ(L"still mine", testsupport::WindowText(owner));
}

TEST_F(TrayTest, AShellThatRefusesTheIconAfterItsRestartFreesTheObject)
{
    UseStandIn();
    ASSERT_EQ(1, AddTestIcon());
    NotifyRecorder::failuresLeft = 1;
    NotifyRecorder::failureError = ERROR_ACCESS_DENIED;
    SendMessageW(owner, tray.TaskbarCreatedMessage(), 0, 0);
    EXPECT_EQ(nullptr, tray.Owner());
    EXPECT_FALSE(tray.WatchesTaskbar());
    EXPECT_EQ(1, AddTestIcon()) << "the next warning adds its icon";
}

TEST_F(TrayTest, TheBalloonAndItsOwnHideTimer)
{
    UseStandIn();
    ASSERT_EQ(1, AddTestIcon());
    NotifyRecorder::calls.clear();
    std::wstring title(70, L't');
    std::wstring text(300, L'x');
    ASSERT_EQ(1, tray.ShowBalloon(title.c_str(), text.c_str(), 300, NIIF_WARNING, IDI_TEST_SIZES, nullptr));
    DWORD shown = GetTickCount();
    ASSERT_EQ(1u, NotifyRecorder::calls.size());
    const NOTIFYICONDATAW& balloon = NotifyRecorder::calls[0].data;
    EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), NotifyRecorder::calls[0].command);
    EXPECT_EQ(static_cast<UINT>(NIF_INFO), balloon.uFlags);
    EXPECT_EQ(1u, balloon.uID);
    EXPECT_EQ(owner, balloon.hWnd);
    EXPECT_EQ(300u, balloon.uTimeout);
    EXPECT_EQ(static_cast<DWORD>(NIIF_WARNING), balloon.dwInfoFlags);
    EXPECT_EQ(std::wstring(63, L't'), balloon.szInfoTitle);
    EXPECT_EQ(std::wstring(255, L'x'), balloon.szInfo);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), NotifyRecorder::calls[0].balloonIconWidth)
        << "the test icon at the large size";

    // The object's own timer takes the balloon away: an empty balloon on the same icon.
    ASSERT_TRUE(testsupport::WaitUntil([] { return NotifyRecorder::calls.size() >= 2; }, 5000));
    EXPECT_GE(GetTickCount() - shown, 250u);
    const NOTIFYICONDATAW& hide = NotifyRecorder::calls[1].data;
    EXPECT_EQ(static_cast<DWORD>(NIM_MODIFY), NotifyRecorder::calls[1].command);
    EXPECT_EQ(static_cast<UINT>(NIF_INFO), hide.uFlags);
    EXPECT_STREQ(L"", hide.szInfo);
    EXPECT_STREQ(L"", hide.szInfoTitle);
    // Once only: a timer left running would hide again within its 300 ms, so nothing may come
    // in more than twice that; there is no end to wait for.
    testsupport::WaitUntil([] { return false; }, 700);
    EXPECT_EQ(2u, NotifyRecorder::calls.size());

    // A caller's icon is passed as it is; a balloon after removal is refused.
    HICON own = LoadIconW(nullptr, IDI_INFORMATION);
    ASSERT_EQ(1, tray.ShowBalloon(L"t", L"x", 10000, NIIF_USER, -1, own));
    EXPECT_EQ(own, NotifyRecorder::calls.back().data.hBalloonIcon);
    ASSERT_EQ(1, tray.Remove());
    EXPECT_EQ(0, tray.ShowBalloon(L"t", L"x", 10000, NIIF_INFO, -1, nullptr));
}

TEST(TrayIconLoading, WithoutLoadIconMetricTheIconHasTheSmallIconMetrics)
{
    SystemApiTable::Libraries libraries = SystemApiTable::SystemLibraries();
    libraries.commonControls = L"veromark_missing_comctl32.dll";
    TrayIcon withoutMetric(libraries);
    TrayIcon withMetric;
    for (TrayIcon* tray : {&withoutMetric, &withMetric}) {
        IconHandle small(tray->LoadIconSized(Module(), IDI_TEST_SIZES, 1));
        EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), IconWidth(small.Get()));
        IconHandle large(tray->LoadIconSized(Module(), IDI_TEST_SIZES, 0));
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), IconWidth(large.Get()));
        EXPECT_EQ(nullptr, tray->LoadIconSized(Module(), 999, 1));
    }
}

}  // namespace
