// The modem list against the stand-in service, through real COM activation.
#include <gtest/gtest.h>

#include "mbn/MbnApi.h"
#include "mbn/MbnManager.h"
#include "platform/ComApartment.h"
#include "platform/Handles.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <string>
#include <vector>

namespace {

class MbnManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(1, apartment.Initialize(1)); }

    // Follows NextDevice until it gives null and keeps the order of the list, so tests can pick
    // records by index. The pointers still belong to the manager, and callers delete none of them.
    std::vector<MbnDevice*> Devices(const MbnManager& manager)
    {
        std::vector<MbnDevice*> list;
        for (MbnDevice* device = manager.FirstDevice(); device; device = manager.NextDevice(device))
            list.push_back(device);
        return list;
    }

    ComApartment apartment;
    testsupport::ScenarioFile scenario;
};

TEST_F(MbnManagerTest, NoModemGivesOneAndAnEmptyList)
{
    scenario.Write(L"[Service]\r\n");
    MbnManager manager;
    // The result tells whether the service could be asked, not whether it has modems: an empty
    // list is still 1.
    EXPECT_EQ(1, manager.Refresh());
    EXPECT_EQ(nullptr, manager.FirstDevice());
    EXPECT_EQ(0u, manager.DeviceCount());
}

TEST_F(MbnManagerTest, FailingInterfaceListGivesZeroAndEmptiesTheList)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    // Proves that the list was filled, so that the empty list after the second Refresh must come
    // from the failure.
    ASSERT_EQ(1u, manager.DeviceCount());

    scenario.Set(L"Fail", L"IMbnInterfaceManager.GetInterfaces", L"E_FAIL");
    EXPECT_EQ(0, manager.Refresh());
    EXPECT_EQ(nullptr, manager.FirstDevice());
}

TEST_F(MbnManagerTest, MissingServiceGivesZeroAndAnEmptyList)
{
    // The modem is present on purpose: the empty list then comes from the service that cannot be
    // created and not from a lack of modems.
    scenario.Write(L"[Service]\r\nUnavailable=MbnInterfaceManager\r\n" +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    EXPECT_EQ(0, manager.Refresh());
    EXPECT_EQ(0u, manager.DeviceCount());
}

// The status of a refresh, as the stand-in plays the service stopped, missing or failing, and
// what it says of the service.
TEST_F(MbnManagerTest, RefreshStatusTellsAStoppedServiceFromAMissingOne)
{
    struct
    {
        const char* scenario;
        HRESULT status;
        MbnServiceState state;
    } const cases[] = {
        {"", S_OK, MBN_SERVICE_ANSWERS},
        {"[Service]\r\nStopped=MbnInterfaceManager\r\n", HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED),
         MBN_SERVICE_NOT_RUNNING},
        {"[Service]\r\nStopped=MbnInterfaceManager\r\nStoppedStatus=0x80080005\r\n", CO_E_SERVER_EXEC_FAILURE,
         MBN_SERVICE_NOT_RUNNING},
        // Stopped while the program held its objects: every call fails as its clients then see it.
        {"[Fail]\r\n*=0x800706BA\r\n", HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), MBN_SERVICE_NOT_RUNNING},
        {"[Service]\r\nUnavailable=MbnInterfaceManager\r\n", REGDB_E_CLASSNOTREG, MBN_SERVICE_MISSING},
        {"[Fail]\r\nIMbnInterfaceManager.GetInterfaces=E_FAIL\r\n", E_FAIL, MBN_SERVICE_FAILING},
    };
    for (const auto& c : cases) {
        scenario.Write(std::string(c.scenario) +
                       "[Modem1]\r\nInterfaceId={A1}\r\nManufacturer=QUALCOMM INCORPORATED\r\n");
        MbnManager manager;
        EXPECT_EQ(SUCCEEDED(c.status) ? 1 : 0, manager.Refresh()) << c.scenario;
        EXPECT_EQ(c.status, manager.LastRefreshStatus()) << c.scenario;
        EXPECT_EQ(c.state, ClassifyServiceStatus(manager.LastRefreshStatus())) << c.scenario;
        EXPECT_EQ(SUCCEEDED(c.status) ? 1u : 0u, manager.DeviceCount()) << c.scenario;
    }
}

TEST(ServiceStatus, EachFailureSaysWhatItMeans)
{
    const HRESULT missing[] = {REGDB_E_CLASSNOTREG, CO_E_APPNOTFOUND, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
                               HRESULT_FROM_WIN32(ERROR_SERVICE_DOES_NOT_EXIST)};
    const HRESULT stopped[] = {HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED),
                               HRESULT_FROM_WIN32(ERROR_SERVICE_NOT_ACTIVE),
                               CO_E_SERVER_EXEC_FAILURE,
                               HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE),
                               RPC_E_DISCONNECTED,
                               RPC_E_SERVER_DIED_DNE};
    const HRESULT failing[] = {E_FAIL, E_ACCESSDENIED, E_OUTOFMEMORY, E_NOINTERFACE};
    for (HRESULT status : missing)
        EXPECT_EQ(MBN_SERVICE_MISSING, ClassifyServiceStatus(status)) << std::hex << status;
    for (HRESULT status : stopped)
        EXPECT_EQ(MBN_SERVICE_NOT_RUNNING, ClassifyServiceStatus(status)) << std::hex << status;
    for (HRESULT status : failing)
        EXPECT_EQ(MBN_SERVICE_FAILING, ClassifyServiceStatus(status)) << std::hex << status;
    EXPECT_EQ(MBN_SERVICE_ANSWERS, ClassifyServiceStatus(S_OK));
    EXPECT_EQ(MBN_SERVICE_ANSWERS, ClassifyServiceStatus(S_FALSE));
}

TEST_F(MbnManagerTest, RecordsFollowTheServiceOrderWithEveryValue)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"Other Vendor",
                                             L"Provider=First Net\r\nRegisterState=5\r\nReadyState=6\r\nSignal=7\r\n"
                                             L"IccId=8949001\r\nImsi=262010001\r\nConnectionId=conn-a\r\n") +
                   testsupport::ModemSection(L"Modem2", L"{B2}", L"qualcomm incorporated",
                                             L"Provider=Second Net\r\nRegisterState=3\r\nReadyState=1\r\nSignal=20\r\n"
                                             L"IccId=8949002\r\nImsi=262010002\r\n"));
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    std::vector<MbnDevice*> devices = Devices(manager);
    ASSERT_EQ(2u, devices.size());

    EXPECT_STREQ(L"{A1}", devices[0]->interfaceId);
    EXPECT_STREQ(L"Other Vendor", devices[0]->manufacturer);
    EXPECT_STREQ(L"First Net", devices[0]->providerName);
    EXPECT_EQ(5u, devices[0]->registerState);
    EXPECT_EQ(6u, devices[0]->readyState);
    EXPECT_EQ(7u, devices[0]->signalStrength);
    EXPECT_STREQ(L"8949001", devices[0]->simIccId);
    EXPECT_STREQ(L"262010001", devices[0]->subscriberId);
    ASSERT_NE(nullptr, devices[0]->connection.Get());
    EXPECT_STREQ(L"conn-a", devices[0]->connection->connectionId);
    EXPECT_EQ(nullptr, devices[0]->profiles.First());

    EXPECT_STREQ(L"{B2}", devices[1]->interfaceId);
    EXPECT_STREQ(L"qualcomm incorporated", devices[1]->manufacturer);
    EXPECT_STREQ(L"Second Net", devices[1]->providerName);
    EXPECT_EQ(3u, devices[1]->registerState);
    EXPECT_EQ(20u, devices[1]->signalStrength);
    ASSERT_NE(nullptr, devices[1]->connection.Get());
    EXPECT_STREQ(L"{B2}", devices[1]->connection->connectionId);
}

TEST_F(MbnManagerTest, SignalOutsideTheScaleIsStoredAsZero)
{
    struct Row
    {
        const wchar_t* reported;
        ULONG stored;
    } rows[] = {{L"99", 0}, {L"0xFFFFFFFF", 0}, {L"32", 0}, {L"31", 31}, {L"0", 0}, {L"12", 12}};
    std::wstring ini;
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        std::wstring n = std::to_wstring(i);
        ini += testsupport::ModemSection((L"Modem" + n).c_str(), (L"{S" + n + L"}").c_str(), L"QUALCOMM INCORPORATED",
                                         std::wstring(L"Signal=") + rows[i].reported + L"\r\n");
    }
    scenario.Write(ini);
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    std::vector<MbnDevice*> devices = Devices(manager);
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), devices.size());
    for (size_t i = 0; i < devices.size(); ++i)
        EXPECT_EQ(rows[i].stored, devices[i]->signalStrength) << "reported " << rows[i].reported;
}

TEST_F(MbnManagerTest, InterfaceWithoutConnectionObjectHasNoConnection)
{
    scenario.Write(
        testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"Connection=0\r\n") +
        testsupport::ModemSection(L"Modem2", L"{B2}", L"QUALCOMM INCORPORATED", L"Missing=IMbnConnection\r\n") +
        testsupport::ModemSection(L"Modem3", L"{C3}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    std::vector<MbnDevice*> devices = Devices(manager);
    ASSERT_EQ(3u, devices.size());
    EXPECT_EQ(nullptr, devices[0]->connection.Get());
    EXPECT_EQ(nullptr, devices[1]->connection.Get());
    EXPECT_NE(nullptr, devices[2]->connection.Get());
}

TEST_F(MbnManagerTest, FailedQueriesStillGiveARecordWithEmptyValues)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED",
                                             L"Provider=Net\r\nSignal=20\r\nImsi=1\r\nIccId=2\r\n"
                                             L"Fail.IMbnInterface.GetInterfaceCapability=E_FAIL\r\n"
                                             L"Fail.IMbnInterface.GetReadyState=E_FAIL\r\n"
                                             L"Missing=IMbnSignal,IMbnRegistration,IMbnSubscriberInformation\r\n"));
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    MbnDevice* device = manager.FirstDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_STREQ(L"{A1}", device->interfaceId);
    EXPECT_TRUE(device->manufacturer.IsEmpty());
    EXPECT_TRUE(device->providerName.IsEmpty());
    EXPECT_TRUE(device->simIccId.IsEmpty());
    EXPECT_TRUE(device->subscriberId.IsEmpty());
    EXPECT_EQ(0u, device->readyState);
    EXPECT_EQ(0u, device->registerState);
    EXPECT_EQ(0u, device->signalStrength);
}

TEST_F(MbnManagerTest, EveryReferenceIsReleasedByTheOperationThatTookIt)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED") +
                   testsupport::ModemSection(L"Modem2", L"{B2}", L"Other"));
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    // The records hold no COM object between operations; the second Refresh below shows that
    // replacing a filled list leaves none behind either.
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
    ASSERT_EQ(1, manager.Refresh());
    EXPECT_EQ(0, testsupport::StandInLiveObjects());

    {
        // GetInterface hands over a reference that the caller must release. ComRef does so at the
        // end of the block, which is why the count is taken after it.
        ComRef<IMbnInterface> live(manager.FirstDevice()->GetInterface());
        ASSERT_TRUE(live);
        BSTR id = nullptr;
        ASSERT_EQ(S_OK, live->get_InterfaceID(&id));
        EXPECT_STREQ(L"{A1}", id);
        // A BSTR returned through an out parameter belongs to the caller.
        SysFreeString(id);
    }
    EXPECT_EQ(0, testsupport::StandInLiveObjects());

    // No state the service is expected to report, so the check below proves that GetState wrote
    // the value.
    ULONG state = 99;
    WString profile;
    EXPECT_EQ(1, manager.FirstDevice()->connection->GetState(&state, &profile));
    EXPECT_EQ(static_cast<ULONG>(MBN_ACTIVATION_STATE_DEACTIVATED), state);
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
}

TEST_F(MbnManagerTest, SubscriptionIsTheOnlyReferenceKeptAndItsReleaseLeavesNothing)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    manager.SubscribeConnectionEvents();
    EXPECT_EQ(1, manager.IsSubscribed());
    EXPECT_EQ(1, testsupport::StandInAdvisedSinks());
    LONG subscribed = testsupport::StandInLiveObjects();
    EXPECT_GT(subscribed, 0);

    ASSERT_EQ(1, manager.Refresh());
    ASSERT_EQ(1, manager.Refresh());
    EXPECT_EQ(subscribed, testsupport::StandInLiveObjects());

    manager.UnsubscribeConnectionEvents();
    EXPECT_EQ(0, manager.IsSubscribed());
    EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
    // Ending the subscription also empties the device list, so records obtained earlier must not
    // be used after this call.
    EXPECT_EQ(0u, manager.DeviceCount());
}

TEST_F(MbnManagerTest, RefusedAdviseKeepsNoConnectionPoint)
{
    // Here the connection point is found but refuses the sink, so the manager has to let go of the
    // point and of its own sink again.
    scenario.Write(L"[Fail]\r\nIConnectionPoint.Advise=E_FAIL\r\n" +
                   testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    manager.SubscribeConnectionEvents();
    EXPECT_EQ(0, manager.IsSubscribed());
    EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
    // Ending a subscription that never came about must be possible and change nothing.
    manager.UnsubscribeConnectionEvents();
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
}

TEST_F(MbnManagerTest, DestructionReleasesTheSubscription)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    {
        // The block ends the manager's life without a call to UnsubscribeConnectionEvents, so the
        // counts after it depend on the destructor alone.
        MbnManager manager;
        manager.SubscribeConnectionEvents();
        ASSERT_EQ(1, testsupport::StandInAdvisedSinks());
    }
    EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
}

// A message-only window that counts the refresh requests it is sent: waits pump every message of
// the thread, so a request is counted wherever it is dispatched, never lost to a pump.
const UINT REFRESH_REQUEST = WM_APP + 40;
LONG refreshRequests = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == REFRESH_REQUEST) {
        ++refreshRequests;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND NewCountingWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MbnManagerTestCounter";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

TEST_F(MbnManagerTest, ReadyStateChangesArePostedToTheTargetAsRefreshRequests)
{
    HWND target = NewCountingWindow();
    ASSERT_NE(nullptr, target);
    // The requests since the last call: the ones still queued are dispatched first.
    auto refreshes = [&] {
        testsupport::PumpMessages();
        LONG count = refreshRequests;
        refreshRequests = 0;
        return static_cast<int>(count);
    };
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED", L"ReadyState=1\r\n"));
    {
        MbnManager manager;
        manager.SetConnectionEventTarget(ConnectionEventTarget{target, REFRESH_REQUEST, 0});
        manager.SubscribeConnectionEvents();
        EXPECT_EQ(1, manager.IsSubscribed());
        EXPECT_EQ(1, manager.IsSubscribedToInterfaceEvents());
        EXPECT_EQ(2, testsupport::StandInAdvisedSinks());
        // The service watches the modem: a SIM taken out, then put back, is told each time, once.
        for (const wchar_t* readyState : {L"3", L"1"}) {
            refreshes();
            scenario.Set(L"Modem1", L"ReadyState", readyState);
            EXPECT_TRUE(scenario.WaitForTheWatch(10000)) << readyState;
            EXPECT_EQ(1, refreshes()) << readyState;
        }
        // Other values of the modem are no ready-state change.
        scenario.Set(L"Modem1", L"Signal", L"7");
        EXPECT_TRUE(scenario.WaitForTheWatch(10000));
        EXPECT_EQ(0, refreshes());
        manager.UnsubscribeConnectionEvents();
        EXPECT_EQ(0, manager.IsSubscribedToInterfaceEvents());
        EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
    }
    EXPECT_TRUE(testsupport::WaitUntil([] { return testsupport::StandInLiveObjects() == 0; }, 3000))
        << testsupport::StandInLiveObjects();
    DestroyWindow(target);
}

TEST_F(MbnManagerTest, WithoutATargetOnlyTheConnectionEventsAreSubscribed)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    manager.SubscribeConnectionEvents();
    EXPECT_EQ(1, manager.IsSubscribed());
    // Interface events serve only to post to the target window, so without one that sink is left
    // out and a single sink remains.
    EXPECT_EQ(0, manager.IsSubscribedToInterfaceEvents());
    EXPECT_EQ(1, testsupport::StandInAdvisedSinks());
}

TEST_F(MbnManagerTest, InterfaceOfARemovedModemIsNull)
{
    scenario.Write(testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED"));
    MbnManager manager;
    ASSERT_EQ(1, manager.Refresh());
    // A scenario without modems stands for the modem being pulled out. No Refresh follows, so the
    // record is still in the list and only the live lookup behind it fails.
    scenario.Write(L"[Service]\r\n");
    ComRef<IMbnInterface> live(manager.FirstDevice()->GetInterface());
    EXPECT_FALSE(live);
    // An arbitrary start value: finding 42 again shows that a failed GetState leaves the caller's
    // variable alone.
    ULONG state = 42;
    EXPECT_EQ(0, manager.FirstDevice()->connection->GetState(&state, nullptr));
    EXPECT_EQ(42u, state);
    EXPECT_EQ(0, testsupport::StandInLiveObjects());
}

}  // namespace
