// The refresh cycle of the running program, counted by the stand-in service: every refresh reads
// the interface list once.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <fstream>
#include <sstream>
#include <string>

#include "connect/ProductWindow.h"
#include "support/ScenarioFile.h"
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

TEST(MainWindowRefresh, PeriodFollowsTheConnectionAndPortChangesReschedule)
{
    testsupport::ScenarioFile scenario;
    // Activating without a due time: the connection stays in its changing state.
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ActivationState=2\r\n"));
    testsupport::ChildProcess program;
    ASSERT_TRUE(program.StartProduct());
    HWND window = program.WaitForWindow(L"", 20000);
    ASSERT_NE(nullptr, window);
    // The start reads the list once; the timer's first tick is a minute away.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(LIST_CALL) >= 1; }, 10000));
    long started = scenario.Calls(LIST_CALL);

    // A device change of another type does nothing; a port removal refreshes before the
    // notification returns.
    SendDeviceChange(window, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME);
    SendDeviceChange(window, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(started, scenario.Calls(LIST_CALL));
    SendDeviceChange(window, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT);
    EXPECT_EQ(started + 1, scenario.Calls(LIST_CALL));

    // That refresh saw the connection activating: from now on a refresh every second (a minute's
    // period would give none here).
    EXPECT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(LIST_CALL) >= started + 3; }, 10000));

    // Connected: the first refresh that reads the new state arms the minute's period.
    const wchar_t* stateCall = L"IMbnConnection.GetConnectionState";
    long readsBefore = scenario.Calls(stateCall);
    scenario.Set(L"Modem1", L"ActivationState", L"1");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(stateCall) > readsBefore; }, 10000));
    Sleep(1500);
    long settled = scenario.Calls(LIST_CALL);
    Sleep(2500);
    EXPECT_EQ(settled, scenario.Calls(LIST_CALL));

    // A port arrival brings the next refresh to a second from now, when the service lists the
    // modem whose ports arrived.
    DWORD arrival = GetTickCount();
    SendDeviceChange(window, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT);
    EXPECT_EQ(settled, scenario.Calls(LIST_CALL));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return scenario.Calls(LIST_CALL) >= settled + 1; }, 15000));
    EXPECT_GE(GetTickCount() - arrival, 900u);
    EXPECT_LT(GetTickCount() - arrival, 2500u);
    Sleep(1500);
    EXPECT_EQ(settled + 1, scenario.Calls(LIST_CALL));

    // Closing stops the controller: the program leaves no object and no subscription behind.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, program.WaitForExit(20000));
    std::string report = ReadText(scenario.Path() + L"." + std::to_wstring(program.Id()) + L".refs");
    EXPECT_NE(std::string::npos, report.find("objects=0")) << report;
    EXPECT_NE(std::string::npos, report.find("sinks=0")) << report;
    DeleteFileW((scenario.Path() + L"." + std::to_wstring(program.Id()) + L".refs").c_str());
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
    // the window reads the modem list again and shows the change within about a second, not at
    // its next minute.
    for (const wchar_t* readyState : {L"3", L"1"}) {
        const std::wstring shown = testsupport::WindowText(line);
        long before = scenario.Calls(LIST_CALL);
        DWORD changed = GetTickCount();
        scenario.Set(L"Modem1", L"ReadyState", readyState);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return scenario.Calls(LIST_CALL) > before && testsupport::WindowText(line) != shown; }, 5000))
            << readyState << " " << testing::PrintToString(shown);
        EXPECT_LT(GetTickCount() - changed, 2000u) << readyState;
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
