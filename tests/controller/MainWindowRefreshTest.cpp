// The refresh cycle of the main window, counted by the stand-in service: every refresh reads the
// interface list once.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainDialog.h"
#include "app/RefreshSchedule.h"
#include "connect/ProductWindow.h"
#include "support/ProductResources.h"
#include "support/ScenarioFile.h"
#include "support/TestRegistry.h"
#include "support/WineApp.h"

namespace {

const wchar_t* const LIST_CALL = L"IMbnInterfaceManager.GetInterfaces";

LRESULT SendDeviceChange(HWND window, WPARAM event, DWORD deviceType)
{
    DEV_BROADCAST_HDR header = {};
    header.dbch_size = sizeof(header);
    header.dbch_devicetype = deviceType;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&header), SMTO_NORMAL, 10000, &result);
    return static_cast<LRESULT>(result);
}

std::string ReadText(const std::wstring& path)
{
    int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, &narrow[0], n, nullptr, nullptr);
    std::ifstream in(narrow.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The real program told of device changes from outside, with its minute's period in force: a
// port removal reads the modems again before the notification returns, a port arrival a moment
// later, anything else not at all; closing leaves no object and no subscription behind.
TEST(MainWindowRefresh, PortChangesRescheduleTheRunningProgram)
{
    testsupport::ScenarioFile scenario;
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ActivationState=1\r\n"));
    testsupport::ChildProcess program;
    ASSERT_TRUE(program.StartProduct());
    HWND window = program.WaitForWindow(L"", 20000);
    ASSERT_NE(nullptr, window);
    // The start reads the list once; the timer's first tick is a minute away.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(LIST_CALL) >= 1; }, 10000));
    long started = scenario.Calls(LIST_CALL);

    SendDeviceChange(window, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME);
    SendDeviceChange(window, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(started, scenario.Calls(LIST_CALL));
    SendDeviceChange(window, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT);
    EXPECT_EQ(started + 1, scenario.Calls(LIST_CALL));
    // An arrival reads nothing before the notification returns, and brings the next refresh
    // forward from the minute.
    SendDeviceChange(window, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT);
    EXPECT_EQ(started + 1, scenario.Calls(LIST_CALL));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(LIST_CALL) >= started + 2; }, 20000));

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.WaitForExit(20000));
    std::string report = ReadText(scenario.Path() + L"." + std::to_wstring(program.Id()) + L".refs");
    EXPECT_NE(std::string::npos, report.find("objects=0")) << report;
    EXPECT_NE(std::string::npos, report.find("sinks=0")) << report;
    DeleteFileW((scenario.Path() + L"." + std::to_wstring(program.Id()) + L".refs").c_str());
}

// The periods the window armed its refresh timer with, in order; the system's timer still runs
// them.
std::vector<UINT> armedPeriods;
void RecordArm(HWND window, UINT periodMs)
{
    armedPeriods.push_back(periodMs);
    ArmRefreshTimer(window, periodMs);
}

// The main window in this process, with the stand-in service in it too: which period each
// refresh arms, read as the window asks for it rather than timed from outside.
class RefreshPeriods : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.overridden);
        product = testsupport::ProductModule();
        ASSERT_NE(nullptr, product);
        armedPeriods.clear();
        dialog.SetRefreshTimer(&RecordArm);
    }
    void TearDown() override
    {
        if (dialog.Window())
            SendMessageW(dialog.Window(), WM_CLOSE, 0, 0);
    }
    void DeviceChange(WPARAM event, DWORD deviceType)
    {
        DEV_BROADCAST_HDR header = {};
        header.dbch_size = sizeof(header);
        header.dbch_devicetype = deviceType;
        SendMessageW(dialog.Window(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&header));
    }
    long Lists() const { return scenario.Calls(LIST_CALL); }

    testsupport::RedirectedUserKey user{L"MainWindowRefresh"};
    testsupport::ScenarioFile scenario;
    HMODULE product = nullptr;
    MainDialog dialog;
};

TEST_F(RefreshPeriods, PeriodFollowsTheConnectionAndPortChangesReschedule)
{
    // Activating without a due time: the connection stays in its changing state.
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ActivationState=2\r\n"));
    ASSERT_NE(nullptr, dialog.CreateModeless(product, IDD_MAIN, 0, nullptr));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Lists() >= 1; }, 10000));
    testsupport::PumpMessages();
    // The start reads the list once and arms the minute.
    ASSERT_FALSE(armedPeriods.empty());
    EXPECT_EQ(REFRESH_PERIOD_MS, armedPeriods.back());
    long started = Lists();
    size_t arms = armedPeriods.size();

    // A device change of another type does nothing, not even to the timer.
    DeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME);
    DeviceChange(DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE);
    DeviceChange(DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_PORT);
    EXPECT_EQ(started, Lists());
    EXPECT_EQ(arms, armedPeriods.size());

    // A port removal refreshes before the notification returns; that refresh saw the connection
    // activating and arms a second.
    DeviceChange(DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT);
    EXPECT_EQ(started + 1, Lists());
    ASSERT_EQ(arms + 1, armedPeriods.size());
    EXPECT_EQ(REFRESH_PERIOD_CHANGING_MS, armedPeriods.back());
    // The timer's ticks refresh, and each arms the second again.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Lists() >= started + 3; }, 20000));
    for (size_t i = arms; i < armedPeriods.size(); ++i)
        EXPECT_EQ(REFRESH_PERIOD_CHANGING_MS, armedPeriods[i]) << i;

    // Connected: the service tells of it, and the refresh that reads the new state arms the
    // minute. Once the stand-in's watch has seen the write and its news is handled, nothing is
    // left to refresh before that minute.
    scenario.Set(L"Modem1", L"ActivationState", L"1");
    ASSERT_TRUE(scenario.WaitForTheWatch(10000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return armedPeriods.back() == REFRESH_PERIOD_MS; }, 10000));
    testsupport::PumpMessages();
    EXPECT_EQ(REFRESH_PERIOD_MS, armedPeriods.back());
    long settled = Lists();
    arms = armedPeriods.size();

    // A port arrival reads nothing at once: it brings the next refresh to a second from now,
    // when the service lists the modem whose ports arrived. That one refresh arms the minute
    // again.
    DeviceChange(DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT);
    EXPECT_EQ(settled, Lists());
    ASSERT_EQ(arms + 1, armedPeriods.size());
    EXPECT_EQ(REFRESH_AFTER_PORT_ARRIVAL_MS, armedPeriods.back());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Lists() >= settled + 1; }, 20000));
    testsupport::PumpMessages();
    EXPECT_EQ(settled + 1, Lists());
    ASSERT_EQ(arms + 2, armedPeriods.size());
    EXPECT_EQ(REFRESH_PERIOD_MS, armedPeriods.back());
}

TEST(MainWindowRefresh, SimTakenOutOrPutBackShowsAtOnce)
{
    testsupport::ScenarioFile scenario;
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ReadyState=1\r\n"));
    testsupport::ChildProcess program;
    ASSERT_TRUE(program.StartProduct());
    HWND window = program.WaitForWindow(L"", 20000);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(LIST_CALL) >= 1; }, 10000));
    // The start's refresh has shown the modem; the next timed refresh is a minute away.
    HWND line = nullptr;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (line = producttest::StatusLineOf(window)) != nullptr; }, 10000));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !testsupport::WindowText(line).empty(); }, 10000));
    // The service tells of each change of the modem's ready state (3: no SIM, 1: ready again);
    // the window reads the modem list again and shows the change at once, well before its next
    // minute.
    for (const wchar_t* readyState : {L"3", L"1"}) {
        const std::wstring shown = testsupport::WindowText(line);
        long before = scenario.Calls(LIST_CALL);
        scenario.Set(L"Modem1", L"ReadyState", readyState);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return scenario.Calls(LIST_CALL) > before && testsupport::WindowText(line) != shown; },
            REFRESH_PERIOD_MS / 3))
            << readyState << " " << testing::PrintToString(shown);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.WaitForExit(20000));
    std::wstring refs = scenario.Path() + L"." + std::to_wstring(program.Id()) + L".refs";
    std::string report = ReadText(refs);
    EXPECT_NE(std::string::npos, report.find("objects=0")) << report;
    EXPECT_NE(std::string::npos, report.find("sinks=0")) << report;
    DeleteFileW(refs.c_str());
}

}  // namespace
