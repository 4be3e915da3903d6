// The modem controller against the stand-in service: start and stop order, device selection,
// and the connection state throttle on an injected clock.
#include <gtest/gtest.h>

#include "app/ModemController.h"
#include "mbn/MbnApi.h"
#include "platform/NetworkApi.h"
#include "support/ScenarioFile.h"

#include <string>
#include <vector>

namespace {

ULONGLONG fakeNow = 0;
ULONGLONG FakeClock() { return fakeNow; }

class ModemControllerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        controller.Stop();
        EXPECT_EQ(0, TheNetworkApi().ComStarted());
    }
    testsupport::ScenarioFile scenario;
    ModemController controller;
};

TEST_F(ModemControllerTest, SelectsTheFirstModemOfTheManufacturerIgnoringAsciiCaseOnly)
{
    struct Row
    {
        std::vector<std::wstring> manufacturers;  // in service order
        int selected;                             // index, -1 for none
    } rows[] = {
        {{L"QUALCOMM INCORPORATED"}, 0},
        {{L"Other Vendor", L"qualcomm incorporated"}, 1},
        {{L"Other Vendor", L"Qualcomm Incorporated", L"QUALCOMM INCORPORATED"}, 1},
        {{L"QUALCOMM INC", L"QUALCOMM INCORPORATED LTD"}, -1},
        {{L"qualcomm \x0131ncorporated"}, -1},  // dotless i: only A-Z fold
        {{L"QUALCOMM \x0130NCORPORATED"}, -1},  // dotted capital I
        {{}, -1},
    };
    scenario.Write(L"[Service]\r\n");
    controller.Start();
    for (const Row& row : rows) {
        std::wstring ini = L"[Service]\r\n";
        for (size_t i = 0; i < row.manufacturers.size(); ++i) {
            std::wstring n = std::to_wstring(i);
            ini += testsupport::ModemSection((L"Modem" + n).c_str(), (L"{M" + n + L"}").c_str(),
                                             row.manufacturers[i].c_str());
        }
        scenario.Write(ini);
        controller.SelectDevice();
        std::wstring expected = row.selected < 0 ? L"" : L"{M" + std::to_wstring(row.selected) + L"}";
        MbnDevice* selected = controller.SelectedDevice();
        EXPECT_EQ(expected, selected ? std::wstring(selected->interfaceId) : std::wstring())
            << "first listed: " << (row.manufacturers.empty() ? "none" : "some");
        EXPECT_EQ(row.manufacturers.size(), controller.Manager().DeviceCount());
    }
}

TEST_F(ModemControllerTest, ModemWithoutCapabilitiesIsNeverSelected)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{NOCAPS}", L"QUALCOMM INCORPORATED",
                                             L"Fail.IMbnInterface.GetInterfaceCapability=E_FAIL\r\n") +
                   testsupport::ModemSection(L"Modem2", L"{GOOD}", L"QUALCOMM INCORPORATED"));
    controller.Start();
    ASSERT_NE(nullptr, controller.SelectedDevice());
    EXPECT_STREQ(L"{GOOD}", controller.SelectedDevice()->interfaceId);

    scenario.Set(L"Modem2", L"Fail.IMbnInterface.GetInterfaceCapability", L"E_FAIL");
    controller.SelectDevice();
    EXPECT_EQ(nullptr, controller.SelectedDevice());
    EXPECT_EQ(2u, controller.Manager().DeviceCount());
}

TEST_F(ModemControllerTest, SelectionAlwaysPointsIntoTheCurrentSnapshot)
{
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    controller.Start();
    ASSERT_NE(nullptr, controller.SelectedDevice());
    LONG subscribed = testsupport::StandInLiveObjects();
    for (int round = 0; round < 3; ++round) {
        // A modem appears ahead of the selected one, the signal changes, then the modem goes.
        scenario.Write(L"[Service]\r\n" + testsupport::ModemSection(L"Modem0", L"{Z0}", L"Other") +
                       testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED",
                                                 L"Signal=" + std::to_wstring(10 + round) + L"\r\n"));
        controller.SelectDevice();
        MbnDevice* selected = controller.SelectedDevice();
        ASSERT_NE(nullptr, selected);
        bool inList = false;
        for (MbnDevice* device = controller.Manager().FirstDevice(); device;
             device = controller.Manager().NextDevice(device))
            inList = inList || device == selected;
        EXPECT_TRUE(inList);
        EXPECT_EQ(static_cast<ULONG>(10 + round), selected->signalStrength);
        EXPECT_EQ(subscribed, testsupport::StandInLiveObjects());

        scenario.Write(L"[Service]\r\n" + testsupport::ModemSection(L"Modem0", L"{Z0}", L"Other"));
        controller.SelectDevice();
        EXPECT_EQ(nullptr, controller.SelectedDevice());
        EXPECT_EQ(0u, controller.GetConnectionState());
        EXPECT_EQ(subscribed, testsupport::StandInLiveObjects());
    }
}

TEST_F(ModemControllerTest, StateReadingsWithinTheMaximumAgeAskTheServiceOnce)
{
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ActivationState=3\r\n"));
    controller.SetClock(FakeClock);
    fakeNow = 100;  // early in the system's life: the first reading still asks
    controller.Start();
    const wchar_t* call = L"IMbnConnection.GetConnectionState";

    EXPECT_EQ(3u, controller.GetConnectionState());
    EXPECT_EQ(1, scenario.Calls(call));

    scenario.Set(L"Modem1", L"ActivationState", L"1");
    struct Step
    {
        ULONGLONG now;
        ULONG state;
        long calls;
    } steps[] = {
        {300, 3, 1},  // 200 ms later: the kept answer
        {600, 3, 1},  // exactly 500 ms after the query
        {601, 1, 2},  // more than 500 ms: asked again
        {1000, 1, 2},
    };
    for (const Step& step : steps) {
        fakeNow = step.now;
        EXPECT_EQ(step.state, controller.GetConnectionState()) << "at " << step.now;
        EXPECT_EQ(step.calls, scenario.Calls(call)) << "at " << step.now;
    }

    // After a connect or disconnect request the next reading asks at once.
    scenario.Set(L"Modem1", L"ActivationState", L"4");
    controller.ForgetConnectionState();
    fakeNow = 1001;
    EXPECT_EQ(4u, controller.GetConnectionState());
    EXPECT_EQ(3, scenario.Calls(call));
}

TEST_F(ModemControllerTest, FailedStateQueryKeepsTheLastAnswerAndItsTime)
{
    scenario.Write(testsupport::COUNTING_SERVICE +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ActivationState=1\r\n"));
    controller.SetClock(FakeClock);
    fakeNow = 50000;
    controller.Start();
    const wchar_t* call = L"IMbnConnection.GetConnectionState";
    EXPECT_EQ(1u, controller.GetConnectionState());

    scenario.Set(L"Modem1", L"ActivationState", L"3");
    scenario.Set(L"Modem1", L"Fail.IMbnConnection.GetConnectionState", L"E_FAIL");
    fakeNow = 51000;
    EXPECT_EQ(1u, controller.GetConnectionState());
    EXPECT_EQ(2, scenario.Calls(call));
    fakeNow = 51400;
    EXPECT_EQ(1u, controller.GetConnectionState());
    EXPECT_EQ(2, scenario.Calls(call));
}

TEST_F(ModemControllerTest, NoDeviceOrNoConnectionReadsZeroWithoutAsking)
{
    scenario.Write(testsupport::COUNTING_SERVICE + testsupport::ModemSection(L"Modem1", L"{A1}",
                                                                             L"QUALCOMM INCORPORATED",
                                                                             L"Connection=0\r\nActivationState=1\r\n"));
    controller.Start();
    ASSERT_NE(nullptr, controller.SelectedDevice());
    EXPECT_EQ(0u, controller.GetConnectionState());

    scenario.Write(testsupport::COUNTING_SERVICE);
    controller.SelectDevice();
    EXPECT_EQ(0u, controller.GetConnectionState());
    EXPECT_EQ(0, scenario.Calls(L"IMbnConnection.GetConnectionState"));
}

// A worker that, once asked to stop, needs the user-interface thread to answer a sent message
// before it can end: Stop only returns when it keeps dispatching while it waits.
const UINT PROBE_MESSAGE = WM_APP + 50;
HWND probeWindow = nullptr;
volatile LONG probeAnswered = 0;
volatile LONG routineEnded = 0;

LRESULT CALLBACK ProbeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PROBE_MESSAGE)
        return 1234;
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD NeedsMessagesToStop(void* context, DWORD)
{
    ModemController* controller = static_cast<ModemController*>(context);
    while (!controller->WorkerStopRequested())
        controller->WaitForWake(10000);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(probeWindow, PROBE_MESSAGE, 0, 0, SMTO_NORMAL, 5000, &answer) && answer == 1234)
        InterlockedExchange(&probeAnswered, 1);
    InterlockedExchange(&routineEnded, 1);
    return 0;
}

TEST_F(ModemControllerTest, StopJoinsTheWorkerWhileMessagesFlowThenReleasesEverythingAndCom)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ProbeProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ModemControllerProbe";
    RegisterClassW(&windowClass);
    probeWindow = CreateWindowExW(0, L"ModemControllerProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, probeWindow);

    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    controller.SetWorkerRoutine(NeedsMessagesToStop);
    controller.Start();
    EXPECT_EQ(1, TheNetworkApi().ComStarted());
    EXPECT_EQ(1, controller.Manager().IsSubscribed());
    EXPECT_EQ(1, testsupport::StandInAdvisedSinks());
    EXPECT_NE(nullptr, controller.SelectedDevice());
    EXPECT_EQ(1, controller.WorkerRunning());

    controller.Stop();
    EXPECT_EQ(1, routineEnded);
    EXPECT_EQ(1, probeAnswered);
    EXPECT_EQ(0, controller.WorkerRunning());
    EXPECT_EQ(nullptr, controller.SelectedDevice());
    EXPECT_EQ(0u, controller.Manager().DeviceCount());
    EXPECT_EQ(0, controller.Manager().IsSubscribed());
    EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
    EXPECT_EQ(0, TheNetworkApi().ComStarted());
    // COM is really gone from the thread: initialising again is a first initialisation.
    HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(S_OK, again);
    if (SUCCEEDED(again))
        CoUninitialize();
    DestroyWindow(probeWindow);
}

TEST_F(ModemControllerTest, CountersAreResetUnderTheLockAndWakeTheWorker)
{
    scenario.Write(L"[Service]\r\n");
    controller.Start();
    {
        ModemController::Shared shared(controller);
        shared.SetUploadBytes(10);
        shared.SetDownloadBytes(20);
    }
    ULONGLONG up = 0, down = 0;
    controller.GetCounters(&up, &down);
    EXPECT_EQ(10u, up);
    EXPECT_EQ(20u, down);
    controller.ResetCounters();
    controller.GetCounters(&up, &down);
    EXPECT_EQ(0u, up);
    EXPECT_EQ(0u, down);
    EXPECT_EQ(1, ModemController::Shared(controller).ResetRequested());
    EXPECT_EQ(1, controller.WaitForWake(0));
}

}  // namespace
