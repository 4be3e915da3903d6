// The main window's data-limit balloons: the throttles on a clock the test sets, and the whole
// add - balloon - remove cycle as the notification area is asked for it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "app/LimitWarnings.h"
#include "app/MainDialog.h"
#include "support/ProductResources.h"
#include "support/WineApp.h"
#include "tray/NotifyRecorder.h"

namespace {

using traytest::NotifyRecorder;

TEST(BalloonThrottle, AtMostOncePerIntervalAndTheFirstAlways)
{
    struct Step
    {
        ULONGLONG now;
        int accepted;
    };
    struct
    {
        ULONGLONG interval;
        std::vector<Step> steps;
    } const cases[] = {
        // Reached: an hour.
        {LIMIT_REACHED_INTERVAL_MS,
         {{5000, 1}, {5000, 0}, {5000 + 3600000, 0}, {5001 + 3600000, 1}, {5002 + 3600000, 0}}},
        // Nearly reached: four hours.
        {LIMIT_NEARLY_REACHED_INTERVAL_MS,
         {{5000, 1}, {5000 + 3600001, 0}, {5000 + 14400000, 0}, {5001 + 14400000, 1}}},
        // The first warning right after the system started is shown, too.
        {LIMIT_REACHED_INTERVAL_MS, {{0, 1}, {3600000, 0}, {3600001, 1}}},
        {LIMIT_NEARLY_REACHED_INTERVAL_MS, {{60000, 1}}},
    };
    for (const auto& c : cases) {
        BalloonThrottle throttle(c.interval);
        for (const Step& step : c.steps)
            EXPECT_EQ(step.accepted, throttle.Accept(step.now)) << c.interval << " at " << step.now;
        throttle.Clear();
        EXPECT_EQ(1, throttle.Accept(c.steps.back().now)) << "cleared";
    }
}

ULONGLONG warningNow = 0;
ULONGLONG WarningClock() { return warningNow; }

const wchar_t* const NEARLY = L"You've nearly reached your data limit!";
const wchar_t* const REACHED = L"You've reached your data limit!";

// The running main window (template IDD_MAIN from the program's file), its tray icon's requests
// recorded and passed on to the shell.
class LimitBalloons : public testing::Test
{
protected:
    void SetUp() override
    {
        NotifyRecorder::Reset();
        NotifyRecorder::forwardToShell = true;
        product = testsupport::ProductModule();
        ASSERT_NE(nullptr, product);
        dialog.Tray().SetShellFunctions(&NotifyRecorder::Notify, &NotifyRecorder::Pause);
        dialog.SetWarningClock(&WarningClock);
        HWND made = dialog.CreateModeless(product, IDD_MAIN, 0, nullptr);
        ASSERT_NE(nullptr, made) << GetLastError();
        window = dialog.Window();
    }
    void TearDown() override
    {
        if (dialog.Window())
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
        NotifyRecorder::forwardToShell = false;
    }
    // The commands the window asked of the notification area for one message at `now`.
    std::vector<DWORD> Deliver(UINT message, LPARAM lParam, ULONGLONG now)
    {
        warningNow = now;
        size_t before = NotifyRecorder::calls.size();
        SendMessageW(window, message, message == MSG_TRAY_NOTIFY ? IDI_APPLICATION_ICON : 0, lParam);
        std::vector<DWORD> commands;
        for (size_t i = before; i < NotifyRecorder::calls.size(); ++i)
            commands.push_back(NotifyRecorder::calls[i].command);
        return commands;
    }

    HMODULE product = nullptr;
    MainDialog dialog;
    HWND window = nullptr;
};

const std::vector<DWORD> ADD_AND_BALLOON = {NIM_ADD, NIM_SETVERSION, NIM_MODIFY};
const std::vector<DWORD> BALLOON = {NIM_MODIFY};
const std::vector<DWORD> NOTHING = {};
const std::vector<DWORD> REMOVE = {NIM_DELETE};

TEST_F(LimitBalloons, EachWarningAddsItsBalloonAndTheBalloonsEndRemovesTheIcon)
{
    ASSERT_EQ(ADD_AND_BALLOON, Deliver(MSG_LIMIT_NEARLY_REACHED, 0, 60000));
    const NOTIFYICONDATAW& add = NotifyRecorder::calls[0].data;
    EXPECT_EQ(window, add.hWnd);
    EXPECT_EQ(MSG_TRAY_NOTIFY, add.uCallbackMessage);
    EXPECT_STREQ(L"Veromark 4G Utility", add.szTip);
    EXPECT_NE(nullptr, add.hIcon);
    const NOTIFYICONDATAW& balloon = NotifyRecorder::calls[2].data;
    EXPECT_STREQ(L"Veromark 4G Utility", balloon.szInfoTitle);
    EXPECT_STREQ(NEARLY, balloon.szInfo);
    EXPECT_EQ(10000u, balloon.uTimeout);
    EXPECT_EQ(static_cast<DWORD>(NIIF_INFO), balloon.dwInfoFlags);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), NotifyRecorder::calls[2].balloonIconWidth) << "application icon, large";
    EXPECT_EQ(window, dialog.Tray().Owner());

    // Notifications other than the balloon's end leave the icon.
    for (LPARAM other : {LPARAM(0x402), LPARAM(WM_LBUTTONUP), LPARAM(WM_MOUSEMOVE), LPARAM(0x406)})
        EXPECT_EQ(NOTHING, Deliver(MSG_TRAY_NOTIFY, other, 60000)) << other;
    EXPECT_EQ(REMOVE, Deliver(MSG_TRAY_NOTIFY, NIN_BALLOONTIMEOUT, 60000));
    EXPECT_EQ(nullptr, dialog.Tray().Owner());

    // The reached warning has its own time stamp; while its balloon is up a second warning
    // reuses the icon.
    ASSERT_EQ(ADD_AND_BALLOON, Deliver(MSG_LIMIT_REACHED, 0, 70000));
    EXPECT_STREQ(REACHED, NotifyRecorder::calls.back().data.szInfo);
    EXPECT_EQ(static_cast<DWORD>(NIIF_WARNING), NotifyRecorder::calls.back().data.dwInfoFlags);
    EXPECT_EQ(NOTHING, Deliver(MSG_LIMIT_NEARLY_REACHED, 0, 60000 + 14400000));
    ASSERT_EQ(BALLOON, Deliver(MSG_LIMIT_NEARLY_REACHED, 0, 60001 + 14400000));
    EXPECT_STREQ(NEARLY, NotifyRecorder::calls.back().data.szInfo);
    EXPECT_EQ(REMOVE, Deliver(MSG_TRAY_NOTIFY, NIN_BALLOONHIDE, 60001 + 14400000));

    // After a clicked balloon the next warning adds the icon again.
    EXPECT_EQ(NOTHING, Deliver(MSG_LIMIT_REACHED, 0, 70000 + 3600000));
    EXPECT_EQ(ADD_AND_BALLOON, Deliver(MSG_LIMIT_REACHED, 0, 70001 + 3600000));
    EXPECT_EQ(REMOVE, Deliver(MSG_TRAY_NOTIFY, NIN_BALLOONUSERCLICK, 70001 + 3600000));
    EXPECT_EQ(NOTHING, Deliver(MSG_TRAY_NOTIFY, NIN_BALLOONUSERCLICK, 70001 + 3600000)) << "no icon left";
}

TEST_F(LimitBalloons, EachNewlySavedLimitWarnsAfreshWithinTheHour)
{
    for (UINT warning : {UINT(MSG_LIMIT_REACHED), UINT(MSG_LIMIT_NEARLY_REACHED)}) {
        ULONGLONG now = 1000;
        ASSERT_EQ(ADD_AND_BALLOON, Deliver(warning, 0, now)) << warning;
        EXPECT_EQ(REMOVE, Deliver(MSG_TRAY_NOTIFY, NIN_BALLOONTIMEOUT, now));
        EXPECT_EQ(NOTHING, Deliver(warning, 0, now += 60000)) << warning;
        // Two limits saved a minute apart: each is warned about when it is reached.
        for (int save = 0; save < 2; ++save) {
            dialog.LimitSaved();
            EXPECT_EQ(ADD_AND_BALLOON, Deliver(warning, 0, now += 60000)) << warning << " save " << save;
            EXPECT_EQ(REMOVE, Deliver(MSG_TRAY_NOTIFY, NIN_BALLOONTIMEOUT, now));
            EXPECT_EQ(NOTHING, Deliver(warning, 0, now += 60000)) << warning << " save " << save;
        }
    }
}

TEST_F(LimitBalloons, ClosingTheWindowTakesAShownIconAway)
{
    ASSERT_EQ(ADD_AND_BALLOON, Deliver(MSG_LIMIT_REACHED, 0, 1000));
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(static_cast<DWORD>(NIM_DELETE), NotifyRecorder::calls.back().command);
    EXPECT_EQ(nullptr, dialog.Tray().Owner());
}

}  // namespace
