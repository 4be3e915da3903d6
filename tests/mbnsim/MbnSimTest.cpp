// The Mobile Broadband stand-in, driven from a multithreaded-apartment thread the way the program
// uses the real service: activation by class id, every call the program makes, and the sinks.
#include "MbnSimSupport.h"

#include "platform/ComObject.h"
#include "platform/Handles.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

#include <gtest/gtest.h>
#include <dbt.h>
#include <olectl.h>

#include <functional>
#include <vector>

namespace {

using testsupport::StandInAdvisedSinks;
using testsupport::StandInLiveObjects;

const char TWO_MODEMS[] = "[Modem1]\r\n"
                          "InterfaceId={11111111-0000-0000-0000-000000000001}\r\n"
                          "Manufacturer=Other Vendor\r\n"
                          "Provider=First Net\r\n"
                          "RegisterState=4\r\nReadyState=1\r\nSignal=99\r\n"
                          "IccId=8901\r\nImsi=26201\r\n"
                          "[Modem2]\r\n"
                          "InterfaceId={22222222-0000-0000-0000-000000000002}\r\n"
                          "ConnectionId=conn-2\r\n"
                          "Manufacturer=QUALCOMM INCORPORATED\r\n"
                          "Provider=Second Net\r\n"
                          "RegisterState=3\r\nReadyState=6\r\nSignal=31\r\n"
                          "IccId=8902\r\nImsi=26202\r\n"
                          "PinMode=2\r\nPin=1234\r\nPinDelayMs=100\r\n"
                          "ConnectDelayMs=300\r\nDisconnectDelayMs=100\r\n";

const wchar_t MODEM2[] = L"{22222222-0000-0000-0000-000000000002}";

// The second modem alone, as a SIM the tests lock, block and unblock (answers after 20 ms).
const char SIM_MODEM[] = "[Modem2]\r\n"
                         "InterfaceId={22222222-0000-0000-0000-000000000002}\r\n"
                         "Manufacturer=QUALCOMM INCORPORATED\r\n"
                         "Pin=1234\r\nPinDelayMs=20\r\n";

std::string Profile(const std::string& name, const std::string& subscriber)
{
    return "<?xml version=\"1.0\"?><MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\"><Name>" +
           name + "</Name><IsDefault>true</IsDefault><SubscriberID>" + subscriber +
           "</SubscriberID><Context><AccessString>internet</AccessString></Context></MBNProfile>";
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The lower and upper bound of a one-dimensional array; (1, 0) when they cannot be read.
std::pair<LONG, LONG> Bounds(SAFEARRAY* array)
{
    LONG lower = 1, upper = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return {1, 0};
    return {lower, upper};
}

std::wstring TakeString(BSTR text)
{
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

class MbnSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        scenario.Write(TWO_MODEMS);
    }
    void TearDown() override
    {
        CloseSim();
        // Every reference the test took has been given back, also those the sinks' calls used.
        EXPECT_TRUE(
            testsupport::WaitUntil([] { return StandInLiveObjects() <= 0 && StandInAdvisedSinks() <= 0; }, 5000))
            << "live objects " << StandInLiveObjects() << ", sinks " << StandInAdvisedSinks();
        CoUninitialize();
    }

    ComRef<IMbnInterfaceManager> InterfaceManager()
    {
        return ComRef<IMbnInterfaceManager>(
            static_cast<IMbnInterfaceManager*>(CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager)));
    }
    ComRef<IMbnInterface> Interface(const wchar_t* id)
    {
        ComRef<IMbnInterface> result;
        ComRef<IMbnInterfaceManager> manager = InterfaceManager();
        if (manager)
            manager->GetInterface(id, result.Address());
        return result;
    }
    ComRef<IMbnConnection> Connection(const wchar_t* id)
    {
        ComRef<IMbnConnection> result;
        ComRef<IMbnConnectionManager> manager(static_cast<IMbnConnectionManager*>(
            CreateComObject(CLSID_MbnConnectionManager, IID_IMbnConnectionManager)));
        if (manager)
            manager->GetConnection(id, result.Address());
        return result;
    }
    ComRef<IMbnConnectionProfileManager> ProfileManager()
    {
        return ComRef<IMbnConnectionProfileManager>(static_cast<IMbnConnectionProfileManager*>(
            CreateComObject(CLSID_MbnConnectionProfileManager, IID_IMbnConnectionProfileManager)));
    }
    // The first PIN of interface `id`, reached as the program reaches it; null when it is not there.
    static ComRef<IMbnPin> FirstPin(IMbnInterfaceManager* manager, const wchar_t* id)
    {
        ComRef<IMbnInterface> modem;
        ComRef<IMbnPinManager> pins;
        ComRef<IMbnPin> pin;
        EXPECT_EQ(S_OK, manager->GetInterface(id, modem.Address()));
        if (modem) {
            EXPECT_EQ(S_OK, modem.QueryTo(IID_IMbnPinManager, pins));
        }
        if (pins) {
            EXPECT_EQ(S_OK, pins->GetPin(MBN_PIN_TYPE_PIN1, pin.Address()));
        }
        return pin;
    }
    // The connection's activation state (its profile name let go); NONE when it cannot be read.
    static MBN_ACTIVATION_STATE StateOf(IMbnConnection* connection)
    {
        MBN_ACTIVATION_STATE state = MBN_ACTIVATION_STATE_NONE;
        BSTR profile = nullptr;
        HRESULT read = connection->GetConnectionState(&state, &profile);
        SysFreeString(profile);
        EXPECT_EQ(S_OK, read);
        return read == S_OK ? state : MBN_ACTIVATION_STATE_NONE;
    }
    // Advises the sink on the container's connection point for iid; returns the point (cookie out).
    ComRef<IConnectionPoint> Advise(IUnknown* containerOwner, REFIID iid, IUnknown* sink, DWORD& cookie)
    {
        ComRef<IConnectionPointContainer> container;
        ComRef<IConnectionPoint> point;
        if (SUCCEEDED(containerOwner->QueryInterface(IID_IConnectionPointContainer, container.VoidAddress())) &&
            SUCCEEDED(container->FindConnectionPoint(iid, point.Address()))) {
            EXPECT_EQ(S_OK, point->Advise(sink, &cookie));
        }
        return point;
    }

    // SIM_MODEM with `keys` added, reached as the program reaches it, with one sink advised for the
    // PIN completions, the PIN manager's answers and the modems' ready state changes.
    void OpenSim(const std::string& keys)
    {
        scenario.Write(std::string(SIM_MODEM) + keys);
        simManager = InterfaceManager();
        ASSERT_TRUE(simManager);
        simSink = new RecordingSink();
        const IID* kinds[] = {&IID_IMbnPinEvents, &IID_IMbnPinManagerEvents, &IID_IMbnInterfaceEvents};
        for (int i = 0; i < 3; ++i) {
            simPoints[i] = Advise(simManager.Get(), *kinds[i], static_cast<IMbnPinEvents*>(simSink), simCookies[i]);
            ASSERT_TRUE(simPoints[i]);
        }
        simPin = FirstPin(simManager.Get(), MODEM2);
        ASSERT_TRUE(simPin);
        ASSERT_EQ(S_OK, simPin->GetPinManager(simPins.Address()));
    }
    void CloseSim()
    {
        for (int i = 0; i < 3; ++i)
            if (simPoints[i]) {
                EXPECT_EQ(S_OK, simPoints[i]->Unadvise(simCookies[i]));
                simPoints[i].Reset();
            }
        simPins.Reset();
        simPin.Reset();
        simManager.Reset();
        if (simSink)
            simSink->Release();
        simSink = nullptr;
    }
    // Sends one request and waits (bounded) for its own completion.
    testing::AssertionResult Completes(const std::function<HRESULT(ULONG*)>& send)
    {
        ULONG request = 0;
        HRESULT sent = send(&request);
        if (sent != S_OK)
            return testing::AssertionFailure() << "refused with 0x" << std::hex << sent;
        if (!simSink->WaitForCompletion(5000))
            return testing::AssertionFailure() << "no completion";
        if (simSink->lastRequest != request)
            return testing::AssertionFailure()
                   << "completion of request " << simSink->lastRequest << ", not " << request;
        return testing::AssertionSuccess();
    }
    void ExpectPinInfo(MBN_PIN_STATE state, ULONG attempts)
    {
        EXPECT_EQ(state, simSink->lastPinInfo.pinState);
        EXPECT_EQ(MBN_PIN_TYPE_PIN1, simSink->lastPinInfo.pinType);
        EXPECT_EQ(attempts, simSink->lastPinInfo.attemptsRemaining);
    }
    std::wstring SimValue(const wchar_t* key) { return scenario.Value(L"Modem2", key); }

    testsupport::ScenarioFile scenario;
    ComRef<IMbnInterfaceManager> simManager;
    RecordingSink* simSink = nullptr;
    ComRef<IConnectionPoint> simPoints[3];
    DWORD simCookies[3] = {};
    ComRef<IMbnPin> simPin;
    ComRef<IMbnPinManager> simPins;
};

TEST_F(MbnSimTest, EachServiceClassIsFoundByCoCreateInstance)
{
    const struct
    {
        const CLSID* clsid;
        const IID* iid;
    } classes[] = {{&CLSID_MbnInterfaceManager, &IID_IMbnInterfaceManager},
                   {&CLSID_MbnConnectionManager, &IID_IMbnConnectionManager},
                   {&CLSID_MbnConnectionProfileManager, &IID_IMbnConnectionProfileManager}};
    for (const auto& entry : classes) {
        IUnknown* object = nullptr;
        EXPECT_EQ(S_OK,
                  CoCreateInstance(*entry.clsid, nullptr, CLSCTX_ALL, *entry.iid, reinterpret_cast<void**>(&object)));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(1, StandInLiveObjects());
        object->Release();
        EXPECT_EQ(0, StandInLiveObjects());
    }
}

TEST_F(MbnSimTest, UnregisteredOrUnavailableClassGivesNullThroughCreateComObject)
{
    const CLSID unknown = {0x0BADC0DE, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(nullptr, CreateComObject(unknown, IID_IUnknown));
    scenario.Write(std::string("[Service]\r\nUnavailable=MbnInterfaceManager\r\n") + TWO_MODEMS);
    EXPECT_EQ(nullptr, CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager));
    void* other = CreateComObject(CLSID_MbnConnectionManager, IID_IMbnConnectionManager);
    EXPECT_NE(nullptr, other);
    if (other)
        static_cast<IUnknown*>(other)->Release();
}

TEST_F(MbnSimTest, InterfacesListInScenarioOrderWithEveryStatusValue)
{
    ComRef<IMbnInterfaceManager> manager = InterfaceManager();
    ASSERT_TRUE(manager);
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(S_OK, manager->GetInterfaces(&array));
    const std::pair<LONG, LONG> bounds = Bounds(array);
    ASSERT_EQ(std::make_pair(0L, 1L), bounds);
    const struct
    {
        const wchar_t* id;
        const wchar_t* manufacturer;
        const wchar_t* provider;
        ULONG ready, registration, signal;
        const wchar_t* iccid;
        const wchar_t* imsi;
        const wchar_t* connection;
    } expected[] = {{L"{11111111-0000-0000-0000-000000000001}", L"Other Vendor", L"First Net", 1, 4, 99, L"8901",
                     L"26201", L"{11111111-0000-0000-0000-000000000001}"},
                    {MODEM2, L"QUALCOMM INCORPORATED", L"Second Net", 6, 3, 31, L"8902", L"26202", L"conn-2"}};
    for (LONG i = bounds.first; i <= bounds.second; ++i) {
        IMbnInterface* raw = nullptr;
        ASSERT_EQ(S_OK, SafeArrayGetElement(array, &i, &raw));
        ComRef<IMbnInterface> item(raw);
        const auto& want = expected[i];
        BSTR id = nullptr;
        EXPECT_EQ(S_OK, item->get_InterfaceID(&id));
        EXPECT_EQ(want.id, TakeString(id));
        MBN_READY_STATE ready = MBN_READY_STATE_OFF;
        EXPECT_EQ(S_OK, item->GetReadyState(&ready));
        EXPECT_EQ(want.ready, static_cast<ULONG>(ready));
        MBN_INTERFACE_CAPS caps;
        ASSERT_EQ(S_OK, item->GetInterfaceCapability(&caps));
        EXPECT_EQ(want.manufacturer, TakeString(caps.manufacturer));
        SysFreeString(caps.customDataClass);
        SysFreeString(caps.customBandClass);
        SysFreeString(caps.deviceID);
        SysFreeString(caps.model);
        SysFreeString(caps.firmwareInfo);

        ComRef<IMbnSignal> signal;
        ASSERT_EQ(S_OK, item.QueryTo(IID_IMbnSignal, signal));
        ULONG strength = 0;
        EXPECT_EQ(S_OK, signal->GetSignalStrength(&strength));
        EXPECT_EQ(want.signal, strength);

        ComRef<IMbnRegistration> registration;
        ASSERT_EQ(S_OK, item.QueryTo(IID_IMbnRegistration, registration));
        BSTR provider = nullptr;
        EXPECT_EQ(S_OK, registration->GetProviderName(&provider));
        EXPECT_EQ(want.provider, TakeString(provider));
        MBN_REGISTER_STATE registerState = MBN_REGISTER_STATE_NONE;
        EXPECT_EQ(S_OK, registration->GetRegisterState(&registerState));
        EXPECT_EQ(want.registration, static_cast<ULONG>(registerState));

        ComRef<IMbnSubscriberInformation> subscriber;
        ASSERT_EQ(S_OK, item->GetSubscriberInformation(subscriber.Address()));
        BSTR text = nullptr;
        EXPECT_EQ(S_OK, subscriber->get_SimIccID(&text));
        EXPECT_EQ(want.iccid, TakeString(text));
        EXPECT_EQ(S_OK, subscriber->get_SubscriberID(&text));
        EXPECT_EQ(want.imsi, TakeString(text));

        ComRef<IMbnConnection> connection;
        ASSERT_EQ(S_OK, item->GetConnection(connection.Address()));
        EXPECT_EQ(S_OK, connection->get_ConnectionID(&text));
        EXPECT_EQ(want.connection, TakeString(text));
    }
    SafeArrayDestroy(array);

    // A change of the scenario is seen by the next call.
    std::string changed = TWO_MODEMS;
    changed.replace(changed.find("Signal=31"), 9, "Signal=12");
    scenario.Write(changed);
    ComRef<IMbnInterface> modem = Interface(MODEM2);
    ASSERT_TRUE(modem);
    ComRef<IMbnSignal> signal;
    ASSERT_EQ(S_OK, modem.QueryTo(IID_IMbnSignal, signal));
    ULONG strength = 0;
    EXPECT_EQ(S_OK, signal->GetSignalStrength(&strength));
    EXPECT_EQ(12u, strength);
}

TEST_F(MbnSimTest, EmptyListFailedListAndUnknownInterface)
{
    scenario.Write("[Service]\r\n");
    ComRef<IMbnInterfaceManager> manager = InterfaceManager();
    ASSERT_TRUE(manager);
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(S_OK, manager->GetInterfaces(&array));
    EXPECT_EQ(std::make_pair(0L, -1L), Bounds(array));
    SafeArrayDestroy(array);

    scenario.Write("[Fail]\r\nIMbnInterfaceManager.GetInterfaces=E_FAIL\r\n");
    array = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(E_FAIL, manager->GetInterfaces(&array));
    EXPECT_EQ(nullptr, array);

    // Section names longer than a first small buffer: the modems after them are still listed.
    std::string crowded;
    for (int i = 0; i < 400; ++i)
        crowded += "[Unrelated" + std::to_string(i) + std::string(20, 'x') + "]\r\nKey=1\r\n";
    scenario.Write(crowded + TWO_MODEMS);
    array = nullptr;
    ASSERT_EQ(S_OK, manager->GetInterfaces(&array));
    EXPECT_EQ(std::make_pair(0L, 1L), Bounds(array));
    SafeArrayDestroy(array);

    scenario.Write(TWO_MODEMS);
    IMbnInterface* none = reinterpret_cast<IMbnInterface*>(1);
    EXPECT_TRUE(FAILED(manager->GetInterface(L"{no-such-modem}", &none)));
    EXPECT_EQ(nullptr, none);
}

TEST_F(MbnSimTest, MissingInterfacesAndInjectedFailures)
{
    scenario.Write(std::string(TWO_MODEMS) + "Missing=IMbnSignal, IMbnSubscriberInformation\r\nConnection=0\r\n"
                                             "Fail.IMbnInterface.GetReadyState=0x80004005\r\n"
                                             "Fail.IMbnRegistration.GetProviderName=E_ACCESSDENIED\r\n");
    ComRef<IMbnInterface> modem = Interface(MODEM2);
    ASSERT_TRUE(modem);
    ComRef<IMbnSignal> signal;
    EXPECT_EQ(E_NOINTERFACE, modem.QueryTo(IID_IMbnSignal, signal));
    EXPECT_FALSE(signal);
    ComRef<IMbnSubscriberInformation> subscriber;
    EXPECT_TRUE(FAILED(modem->GetSubscriberInformation(subscriber.Address())));
    EXPECT_FALSE(subscriber);
    ComRef<IMbnConnection> connection;
    EXPECT_TRUE(FAILED(modem->GetConnection(connection.Address())));
    EXPECT_FALSE(connection);
    MBN_READY_STATE ready = MBN_READY_STATE_OFF;
    EXPECT_EQ(E_FAIL, modem->GetReadyState(&ready));
    ComRef<IMbnRegistration> registration;
    ASSERT_EQ(S_OK, modem.QueryTo(IID_IMbnRegistration, registration));
    BSTR provider = nullptr;
    EXPECT_EQ(E_ACCESSDENIED, registration->GetProviderName(&provider));
    EXPECT_EQ(nullptr, provider);
    // The other modem is untouched by these entries.
    ComRef<IMbnInterface> first = Interface(L"{11111111-0000-0000-0000-000000000001}");
    ASSERT_TRUE(first);
    EXPECT_EQ(S_OK, first->GetReadyState(&ready));
    EXPECT_EQ(S_OK, first.QueryTo(IID_IMbnSignal, signal));
}

TEST_F(MbnSimTest, StarFailsEveryCallNotNamedOnItsOwn)
{
    // The service gone between two calls: every manager and modem call fails alike.
    const HRESULT gone = static_cast<HRESULT>(0x800706BA);
    ComRef<IMbnInterfaceManager> manager = InterfaceManager();
    ASSERT_TRUE(manager);
    ComRef<IMbnInterface> modem = Interface(MODEM2);
    ASSERT_TRUE(modem);
    scenario.Write(std::string(TWO_MODEMS) + "[Fail]\r\n*=0x800706BA\r\nIMbnInterface.GetReadyState=S_OK\r\n");
    SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(gone, manager->GetInterfaces(&array));
    EXPECT_EQ(nullptr, array);
    BSTR text = nullptr;
    EXPECT_EQ(gone, modem->get_InterfaceID(&text));
    EXPECT_EQ(nullptr, text);
    // A call named on its own keeps its own answer.
    MBN_READY_STATE ready = MBN_READY_STATE_OFF;
    EXPECT_EQ(S_OK, modem->GetReadyState(&ready));
    EXPECT_EQ(MBN_READY_STATE_DEVICE_LOCKED, ready);

    // In a modem section: only that modem's calls fail.
    scenario.Write(std::string(TWO_MODEMS) + "Fail.*=E_ACCESSDENIED\r\n");
    EXPECT_EQ(E_ACCESSDENIED, modem->GetReadyState(&ready));
    ComRef<IMbnInterface> first = Interface(L"{11111111-0000-0000-0000-000000000001}");
    ASSERT_TRUE(first);
    EXPECT_EQ(S_OK, first->GetReadyState(&ready));
    array = nullptr;
    EXPECT_EQ(S_OK, manager->GetInterfaces(&array));
    SafeArrayDestroy(array);
}

struct PinCase
{
    const char* name;
    long startMode;
    const wchar_t* pin;
    int kind;  // 0 Enable, 1 Disable, 2 Enter
    HRESULT status;
    const wchar_t* modeAfter;
    const wchar_t* readyAfter;
    MBN_PIN_STATE pinState;  // what the SIM wants after the request, and its attempts
    ULONG attempts;
};

TEST_F(MbnSimTest, PinRequestsCompleteLaterOnAThreadOfTheStandIn)
{
    const PinCase cases[] = {
        {"enable with the right PIN", 2, L"1234", 0, S_OK, L"1", L"6", MBN_PIN_STATE_ENTER, 3},
        {"enable with a wrong PIN", 2, L"9999", 0, E_ACCESSDENIED, L"2", L"6", MBN_PIN_STATE_ENTER, 2},
        {"disable with the right PIN", 1, L"1234", 1, S_OK, L"2", L"6", MBN_PIN_STATE_ENTER, 3},
        {"enter unlocks the SIM", 1, L"1234", 2, S_OK, L"1", L"1", MBN_PIN_STATE_NONE, 3},
        {"enter with a wrong PIN keeps it locked", 1, L"4321", 2, E_ACCESSDENIED, L"1", L"6", MBN_PIN_STATE_ENTER, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ini = TWO_MODEMS;
        ini.replace(ini.find("PinMode=2"), 9, "PinMode=" + std::to_string(c.startMode));
        scenario.Write(ini);
        ComRef<IMbnInterfaceManager> manager = InterfaceManager();
        ASSERT_TRUE(manager);
        RecordingSink* sink = new RecordingSink();
        DWORD cookie = 0;
        ComRef<IConnectionPoint> point = Advise(manager.Get(), IID_IMbnPinEvents, static_cast<IMbnPinEvents*>(sink),
                                                cookie);
        ASSERT_TRUE(point);
        ComRef<IMbnPin> pin = FirstPin(manager.Get(), MODEM2);
        ASSERT_TRUE(pin);
        ULONG request = 0;
        HRESULT sent = c.kind == 0   ? pin->Enable(c.pin, &request)
                       : c.kind == 1 ? pin->Disable(c.pin, &request)
                                     : pin->Enter(c.pin, &request);
        ASSERT_EQ(S_OK, sent);
        EXPECT_NE(0u, request);
        ASSERT_TRUE(sink->WaitForCompletion(5000));
        EXPECT_EQ(request, sink->lastRequest);
        EXPECT_EQ(c.status, sink->lastStatus);
        EXPECT_NE(GetCurrentThreadId(), sink->lastThread);
        EXPECT_EQ(MBN_PIN_TYPE_PIN1, sink->lastPinInfo.pinType);
        EXPECT_EQ(c.pinState, sink->lastPinInfo.pinState);
        EXPECT_EQ(c.attempts, sink->lastPinInfo.attemptsRemaining);
        EXPECT_EQ(c.modeAfter, scenario.Value(L"Modem2", L"PinMode"));
        EXPECT_EQ(c.readyAfter, scenario.Value(L"Modem2", L"ReadyState"));
        EXPECT_EQ(std::wstring(sink->lastKind) + L" " + c.pin + (c.status == S_OK ? L" ok" : L" failed"),
                  scenario.Value(L"Modem2", L"LastPinRequest"));
        MBN_PIN_MODE mode = MBN_PIN_MODE_ENABLED;
        EXPECT_EQ(S_OK, pin->get_PinMode(&mode));
        EXPECT_EQ(c.modeAfter, std::to_wstring(mode));
        EXPECT_EQ(S_OK, point->Unadvise(cookie));
        sink->Release();
    }
}

TEST_F(MbnSimTest, PinOfTheWrongLengthIsRefusedAtOnceAndANeverDelayNeverCompletes)
{
    std::string ini = TWO_MODEMS;
    ini.replace(ini.find("PinDelayMs=100"), 14, "PinDelayMs=never");
    scenario.Write(ini);
    ComRef<IMbnInterfaceManager> manager = InterfaceManager();
    RecordingSink* sink = new RecordingSink();
    DWORD cookie = 0;
    ComRef<IConnectionPoint> point = Advise(manager.Get(), IID_IMbnPinEvents, static_cast<IMbnPinEvents*>(sink),
                                            cookie);
    ComRef<IMbnPin> pin = FirstPin(manager.Get(), MODEM2);
    ASSERT_TRUE(pin);
    ULONG request = 7;
    EXPECT_EQ(E_INVALIDARG, pin->Enter(L"12", &request));
    EXPECT_EQ(0u, request);
    EXPECT_EQ(S_OK, pin->Enter(L"1234", &request));
    EXPECT_FALSE(sink->WaitForCompletion(1000));
    EXPECT_EQ(0, sink->completions);
    EXPECT_EQ(L"6", scenario.Value(L"Modem2", L"ReadyState"));
    EXPECT_EQ(S_OK, point->Unadvise(cookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(cookie));
    sink->Release();
}

TEST_F(MbnSimTest, PinsTheServiceCannotTakeAreRefusedAtOnceAndCountNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenSim("ReadyState=6\r\nPinMode=1\r\n"));
    const wchar_t* const pins[] = {L"abcd", L"12 34", L"123", L"123456789", L""};
    for (const wchar_t* bad : pins) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(bad)));
        const std::function<HRESULT(ULONG*)> requests[] = {
            [&](ULONG* request) { return simPin->Enable(bad, request); },
            [&](ULONG* request) { return simPin->Disable(bad, request); },
            [&](ULONG* request) { return simPin->Enter(bad, request); },
            [&](ULONG* request) { return simPin->Unblock(L"12345678", bad, request); },
        };
        for (const auto& send : requests) {
            ULONG request = 7;
            EXPECT_EQ(E_INVALIDARG, send(&request));
            EXPECT_EQ(0u, request);
        }
    }
    // A PUK is eight digits.
    const wchar_t* const puks[] = {L"1234567", L"123456789", L"1234567a", L""};
    for (const wchar_t* bad : puks) {
        ULONG request = 7;
        EXPECT_EQ(E_INVALIDARG, simPin->Unblock(bad, L"1234", &request)) << testing::PrintToString(std::wstring(bad));
        EXPECT_EQ(0u, request);
    }
    EXPECT_EQ(L"", SimValue(L"PinAttempts"));
    EXPECT_EQ(L"", SimValue(L"PukAttempts"));
    EXPECT_EQ(L"", SimValue(L"LastPinRequest"));
    // The first completion is that of the next request the SIM can take: none other was on its way.
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Enter(L"1234", request); }));
    EXPECT_EQ(1, simSink->completions);
    EXPECT_EQ(S_OK, simSink->lastStatus);
}

TEST_F(MbnSimTest, ThreeWrongPinsBlockTheSimUntilItsPuk)
{
    ASSERT_NO_FATAL_FAILURE(OpenSim("ReadyState=6\r\nPinMode=1\r\n"));
    const struct
    {
        MBN_PIN_STATE state;
        ULONG attempts;
    } after[] = {{MBN_PIN_STATE_ENTER, 2}, {MBN_PIN_STATE_ENTER, 1}, {MBN_PIN_STATE_UNBLOCK, 10}};
    for (const auto& want : after) {
        ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Enter(L"1111", request); }));
        EXPECT_EQ(E_ACCESSDENIED, simSink->lastStatus);
        ExpectPinInfo(want.state, want.attempts);
    }
    EXPECT_EQ(L"0", SimValue(L"PinAttempts"));
    EXPECT_EQ(L"7", SimValue(L"ReadyState"));
    EXPECT_TRUE(simSink->WaitForReadyState(MBN_READY_STATE_DEVICE_BLOCKED, 5000));
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPins->GetPinState(request); }));
    EXPECT_STREQ(L"GetPinState", simSink->lastKind);
    EXPECT_EQ(S_OK, simSink->lastStatus);
    ExpectPinInfo(MBN_PIN_STATE_UNBLOCK, 10);

    // Blocked, the SIM takes not even its right PIN, and counts nothing.
    const std::function<HRESULT(ULONG*)> requests[] = {
        [&](ULONG* request) { return simPin->Enable(L"1234", request); },
        [&](ULONG* request) { return simPin->Disable(L"1234", request); },
        [&](ULONG* request) { return simPin->Enter(L"1234", request); },
    };
    for (const auto& send : requests) {
        ASSERT_TRUE(Completes(send));
        EXPECT_TRUE(FAILED(simSink->lastStatus));
        ExpectPinInfo(MBN_PIN_STATE_UNBLOCK, 10);
    }
    EXPECT_EQ(L"Enter 1234 failed", SimValue(L"LastPinRequest"));
    EXPECT_EQ(L"0", SimValue(L"PinAttempts"));
    EXPECT_EQ(L"1", SimValue(L"PinMode"));
    EXPECT_EQ(L"7", SimValue(L"ReadyState"));
}

TEST_F(MbnSimTest, AWrongPukCostsAnAttemptAndTheRightOneSetsTheNewPin)
{
    ASSERT_NO_FATAL_FAILURE(OpenSim("ReadyState=7\r\nPinMode=1\r\nPinAttempts=0\r\n"));
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Unblock(L"87654321", L"4321", request); }));
    EXPECT_STREQ(L"Unblock", simSink->lastKind);
    EXPECT_EQ(E_ACCESSDENIED, simSink->lastStatus);
    ExpectPinInfo(MBN_PIN_STATE_UNBLOCK, 9);
    EXPECT_EQ(L"9", SimValue(L"PukAttempts"));
    EXPECT_EQ(L"7", SimValue(L"ReadyState"));
    EXPECT_EQ(L"1234", SimValue(L"Pin"));
    EXPECT_EQ(L"Unblock 87654321 4321 failed", SimValue(L"LastPinRequest"));

    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Unblock(L"12345678", L"4321", request); }));
    EXPECT_EQ(S_OK, simSink->lastStatus);
    ExpectPinInfo(MBN_PIN_STATE_NONE, 3);
    EXPECT_EQ(L"4321", SimValue(L"Pin"));
    EXPECT_EQ(L"3", SimValue(L"PinAttempts"));
    EXPECT_EQ(L"10", SimValue(L"PukAttempts"));
    EXPECT_EQ(L"1", SimValue(L"ReadyState"));
    EXPECT_EQ(L"Unblock 12345678 4321 ok", SimValue(L"LastPinRequest"));
    EXPECT_TRUE(simSink->WaitForReadyState(MBN_READY_STATE_INITIALIZED, 5000));

    // The new PIN is the SIM's PIN now; the old one is a wrong PIN.
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Disable(L"1234", request); }));
    EXPECT_EQ(E_ACCESSDENIED, simSink->lastStatus);
    ExpectPinInfo(MBN_PIN_STATE_ENTER, 2);
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Disable(L"4321", request); }));
    EXPECT_EQ(S_OK, simSink->lastStatus);
    ExpectPinInfo(MBN_PIN_STATE_NONE, 3);
    EXPECT_EQ(L"2", SimValue(L"PinMode"));

    // A SIM that is not blocked has nothing to unblock.
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Unblock(L"12345678", L"5555", request); }));
    EXPECT_TRUE(FAILED(simSink->lastStatus));
    EXPECT_EQ(L"4321", SimValue(L"Pin"));
    EXPECT_EQ(L"Unblock 12345678 5555 failed", SimValue(L"LastPinRequest"));
}

TEST_F(MbnSimTest, TenWrongPuksLeaveTheSimDeadForGood)
{
    ASSERT_NO_FATAL_FAILURE(OpenSim("ReadyState=7\r\nPinMode=1\r\nPinAttempts=0\r\n"));
    for (ULONG left = 10; left-- > 0;) {
        ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Unblock(L"87654321", L"1234", request); }));
        EXPECT_EQ(E_ACCESSDENIED, simSink->lastStatus);
        ExpectPinInfo(MBN_PIN_STATE_UNBLOCK, left);
    }
    EXPECT_EQ(L"0", SimValue(L"PukAttempts"));
    EXPECT_EQ(L"3", SimValue(L"ReadyState"));
    EXPECT_TRUE(simSink->WaitForReadyState(MBN_READY_STATE_BAD_SIM, 5000));

    // Not even the right PUK or PIN is taken any more.
    const std::function<HRESULT(ULONG*)> requests[] = {
        [&](ULONG* request) { return simPin->Unblock(L"12345678", L"1234", request); },
        [&](ULONG* request) { return simPin->Enter(L"1234", request); },
        [&](ULONG* request) { return simPin->Disable(L"1234", request); },
    };
    for (const auto& send : requests) {
        ASSERT_TRUE(Completes(send));
        EXPECT_TRUE(FAILED(simSink->lastStatus));
        ExpectPinInfo(MBN_PIN_STATE_UNBLOCK, 0);
    }
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPins->GetPinState(request); }));
    ExpectPinInfo(MBN_PIN_STATE_UNBLOCK, 0);
    EXPECT_EQ(L"0", SimValue(L"PukAttempts"));
    EXPECT_EQ(L"3", SimValue(L"ReadyState"));
    EXPECT_EQ(L"1", SimValue(L"PinMode"));
}

TEST_F(MbnSimTest, GetPinStateTellsThePinManagersSinksWhatTheSimWants)
{
    const ULONG UNKNOWN = MBN_ATTEMPTS_REMAINING_UNKNOWN;
    const struct
    {
        const char* keys;
        MBN_PIN_STATE state;
        ULONG attempts;
    } cases[] = {
        {"ReadyState=1\r\nPinMode=2\r\n", MBN_PIN_STATE_NONE, 3},
        {"ReadyState=6\r\nPinMode=1\r\nPinAttempts=2\r\n", MBN_PIN_STATE_ENTER, 2},
        {"ReadyState=7\r\nPinMode=1\r\nPinAttempts=0\r\nPukAttempts=4\r\n", MBN_PIN_STATE_UNBLOCK, 4},
        {"ReadyState=3\r\nPinMode=1\r\nPinAttempts=0\r\nPukAttempts=0\r\n", MBN_PIN_STATE_UNBLOCK, 0},
        {"ReadyState=6\r\nPinMode=1\r\nPinAttemptsUnknown=1\r\n", MBN_PIN_STATE_ENTER, UNKNOWN},
        {"ReadyState=7\r\nPinMode=1\r\nPinAttempts=0\r\nPinAttemptsUnknown=1\r\n", MBN_PIN_STATE_UNBLOCK, UNKNOWN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_NO_FATAL_FAILURE(OpenSim(c.keys));
        ASSERT_TRUE(Completes([&](ULONG* request) { return simPins->GetPinState(request); }));
        EXPECT_STREQ(L"GetPinState", simSink->lastKind);
        EXPECT_EQ(S_OK, simSink->lastStatus);
        ExpectPinInfo(c.state, c.attempts);
        CloseSim();
    }
}

TEST_F(MbnSimTest, ADeviceThatDoesNotTellItsAttemptsSaysSoAfterAWrongPin)
{
    ASSERT_NO_FATAL_FAILURE(OpenSim("ReadyState=6\r\nPinMode=1\r\nPinAttemptsUnknown=1\r\n"));
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPin->Enter(L"1111", request); }));
    EXPECT_EQ(E_ACCESSDENIED, simSink->lastStatus);
    ExpectPinInfo(MBN_PIN_STATE_ENTER, MBN_ATTEMPTS_REMAINING_UNKNOWN);
    EXPECT_EQ(L"2", SimValue(L"PinAttempts"));  // counted all the same
}

TEST_F(MbnSimTest, GetPinStateThatNeverCompletesOrFails)
{
    ASSERT_NO_FATAL_FAILURE(OpenSim("ReadyState=6\r\nPinMode=1\r\n"));
    scenario.Set(L"Modem2", L"PinDelayMs", L"never");
    ULONG unanswered = 0;
    EXPECT_EQ(S_OK, simPins->GetPinState(&unanswered));
    EXPECT_NE(0u, unanswered);
    scenario.Set(L"Modem2", L"PinDelayMs", L"20");
    ASSERT_TRUE(Completes([&](ULONG* request) { return simPins->GetPinState(request); }));
    EXPECT_EQ(1, simSink->completions);

    scenario.Set(L"Modem2", L"Fail.IMbnPinManager.GetPinState", L"E_FAIL");
    ULONG request = 7;
    EXPECT_EQ(E_FAIL, simPins->GetPinState(&request));
    EXPECT_EQ(0u, request);
    EXPECT_EQ(E_POINTER, simPins->GetPinState(nullptr));
}

// The port broadcasts a top-level window of this process got (on the window's thread).
struct PortEvent
{
    WPARAM event;
    std::wstring port;
};
std::vector<PortEvent> portEvents;

LRESULT CALLBACK PortWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DEVICECHANGE && lParam &&
        reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam)->dbch_devicetype == DBT_DEVTYP_PORT) {
        portEvents.push_back({wParam, reinterpret_cast<const DEV_BROADCAST_PORT_W*>(lParam)->dbcp_name});
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int PortEventCount(WPARAM event, const wchar_t* port)
{
    int n = 0;
    for (const PortEvent& seen : portEvents)
        n += seen.event == event && seen.port == port ? 1 : 0;
    return n;
}

TEST_F(MbnSimTest, AModemThatComesOrGoesIsAnnouncedToTheTopLevelWindowsOfTheProcess)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PortWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"MbnSimPortWindow";
    RegisterClassW(&windowClass);
    // Top level and never shown (message-only windows get no broadcasts).
    HWND window = CreateWindowExW(0, L"MbnSimPortWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    portEvents.clear();
    {
        ComRef<IMbnInterfaceManager> manager = InterfaceManager();
        ASSERT_TRUE(manager);
        // A request that completes on the service thread after the watch's first look at the
        // scenario (due at once), so that the modem added below is a change, not the start.
        RecordingSink* sink = new RecordingSink();
        DWORD cookie = 0;
        ComRef<IConnectionPoint> point = Advise(manager.Get(), IID_IMbnPinEvents, static_cast<IMbnPinEvents*>(sink),
                                                cookie);
        ASSERT_TRUE(point);
        ComRef<IMbnInterface> modem;
        ASSERT_EQ(S_OK, manager->GetInterface(MODEM2, modem.Address()));
        ComRef<IMbnPinManager> pins;
        ASSERT_EQ(S_OK, modem.QueryTo(IID_IMbnPinManager, pins));
        ComRef<IMbnPin> pin;
        ASSERT_EQ(S_OK, pins->GetPin(MBN_PIN_TYPE_PIN1, pin.Address()));
        ULONG request = 0;
        ASSERT_EQ(S_OK, pin->Enable(L"1234", &request));
        EXPECT_TRUE(sink->WaitForCompletion(5000));
        EXPECT_EQ(S_OK, point->Unadvise(cookie));
        sink->Release();
    }

    // The file changes from outside: a third modem on COM9 is plugged in, then pulled out again.
    scenario.Write(std::string(TWO_MODEMS) + "[Modem3]\r\nInterfaceId={33333333-0000-0000-0000-000000000003}\r\n"
                                             "Manufacturer=QUALCOMM INCORPORATED\r\nPort=COM9\r\n");
    EXPECT_TRUE(testsupport::WaitUntil([] { return PortEventCount(DBT_DEVICEARRIVAL, L"COM9") > 0; }, 5000));
    scenario.Write(TWO_MODEMS);
    EXPECT_TRUE(testsupport::WaitUntil([] { return PortEventCount(DBT_DEVICEREMOVECOMPLETE, L"COM9") > 0; }, 5000));
    EXPECT_EQ(1, PortEventCount(DBT_DEVICEARRIVAL, L"COM9"));
    EXPECT_EQ(1, PortEventCount(DBT_DEVICEREMOVECOMPLETE, L"COM9"));
    EXPECT_EQ(2u, portEvents.size()) << "the modems that stayed are not announced";
    DestroyWindow(window);
    UnregisterClassW(L"MbnSimPortWindow", GetModuleHandleW(nullptr));
}

TEST_F(MbnSimTest, ConnectActivatesAndDisconnectDeactivatesWithEventsFromAnotherThread)
{
    std::string ini = TWO_MODEMS;
    ini.replace(ini.find("ReadyState=6"), 12, "ReadyState=1");
    // Delays long enough that the in-between states are still there when read back on a busy machine.
    ini.replace(ini.find("ConnectDelayMs=300"), 18, "ConnectDelayMs=1500");
    ini.replace(ini.find("DisconnectDelayMs=100"), 21, "DisconnectDelayMs=1500");
    scenario.Write(ini);
    scenario.AddProfile("001.xml", Profile("My Profile", "26202"));
    ComRef<IMbnConnectionManager> manager(
        static_cast<IMbnConnectionManager*>(CreateComObject(CLSID_MbnConnectionManager, IID_IMbnConnectionManager)));
    ASSERT_TRUE(manager);
    RecordingSink* sink = new RecordingSink();
    DWORD cookie = 0;
    ComRef<IConnectionPoint> point = Advise(manager.Get(), IID_IMbnConnectionEvents,
                                            static_cast<IMbnConnectionEvents*>(sink), cookie);
    ASSERT_TRUE(point);
    // The subscription keeps working when the manager itself has been released.
    manager.Reset();
    ComRef<IMbnConnection> connection = Connection(L"conn-2");
    ASSERT_TRUE(connection);

    MBN_ACTIVATION_STATE state = MBN_ACTIVATION_STATE_NONE;
    BSTR profile = nullptr;
    ASSERT_EQ(S_OK, connection->GetConnectionState(&state, &profile));
    EXPECT_EQ(MBN_ACTIVATION_STATE_DEACTIVATED, state);
    EXPECT_EQ(L"", TakeString(profile));

    ULONG request = 0;
    ASSERT_EQ(S_OK, connection->Connect(MBN_CONNECTION_MODE_PROFILE, L"My Profile", &request));
    ASSERT_EQ(S_OK, connection->GetConnectionState(&state, &profile));
    EXPECT_EQ(MBN_ACTIVATION_STATE_ACTIVATING, state);
    EXPECT_EQ(L"My Profile", TakeString(profile));
    ASSERT_TRUE(sink->WaitForCompletion(5000));
    EXPECT_STREQ(L"Connect", sink->lastKind);
    EXPECT_EQ(request, sink->lastRequest);
    EXPECT_EQ(S_OK, sink->lastStatus);
    EXPECT_EQ(MBN_ACTIVATION_STATE_ACTIVATED, sink->stateAtCompletion);
    EXPECT_NE(GetCurrentThreadId(), sink->lastThread);
    ASSERT_EQ(S_OK, connection->GetConnectionState(&state, &profile));
    EXPECT_EQ(MBN_ACTIVATION_STATE_ACTIVATED, state);
    EXPECT_EQ(L"My Profile", TakeString(profile));
    EXPECT_EQ(L"1", scenario.Value(L"Modem2", L"ActivationState"));

    ASSERT_EQ(S_OK, connection->Disconnect(&request));
    EXPECT_EQ(MBN_ACTIVATION_STATE_DEACTIVATING, StateOf(connection.Get()));
    ASSERT_TRUE(sink->WaitForCompletion(5000));
    EXPECT_STREQ(L"Disconnect", sink->lastKind);
    EXPECT_EQ(S_OK, sink->lastStatus);
    EXPECT_EQ(MBN_ACTIVATION_STATE_DEACTIVATED, StateOf(connection.Get()));

    EXPECT_EQ(S_OK, point->Unadvise(cookie));
    sink->Release();
}

TEST_F(MbnSimTest, RefusedConnectReturnsToDeactivatedAndUnknownProfileIsRejected)
{
    std::string ini = TWO_MODEMS;
    ini.replace(ini.find("ReadyState=6"), 12, "ReadyState=1");
    scenario.Write(ini + "ConnectOutcome=refuse\r\n");
    scenario.AddProfile("001.xml", Profile("My Profile", "26202"));
    ComRef<IMbnConnectionManager> manager(
        static_cast<IMbnConnectionManager*>(CreateComObject(CLSID_MbnConnectionManager, IID_IMbnConnectionManager)));
    RecordingSink* sink = new RecordingSink();
    DWORD cookie = 0;
    ComRef<IConnectionPoint> point = Advise(manager.Get(), IID_IMbnConnectionEvents,
                                            static_cast<IMbnConnectionEvents*>(sink), cookie);
    ComRef<IMbnConnection> connection = Connection(L"conn-2");
    ASSERT_TRUE(connection);
    ULONG request = 0;
    EXPECT_TRUE(FAILED(connection->Connect(MBN_CONNECTION_MODE_PROFILE, L"my profile", &request)));
    ASSERT_EQ(S_OK, connection->Connect(MBN_CONNECTION_MODE_PROFILE, L"My Profile", &request));
    ASSERT_TRUE(sink->WaitForCompletion(5000));
    EXPECT_TRUE(FAILED(sink->lastStatus));
    EXPECT_EQ(MBN_ACTIVATION_STATE_DEACTIVATED, StateOf(connection.Get()));
    EXPECT_EQ(S_OK, point->Unadvise(cookie));
    sink->Release();
}

// The schema facets the service checks, one document per facet: the element order, required
// elements, lengths, enumerations, booleans, digits, and the characters XML allows.
TEST_F(MbnSimTest, ProfileDocumentsAreCheckedAgainstTheSchema)
{
    ComRef<IMbnConnectionProfileManager> manager = ProfileManager();
    ASSERT_TRUE(manager);
    const std::wstring head = L"<MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\">";
    const std::wstring core = L"<IsDefault>true</IsDefault><SubscriberID>262011234567890</SubscriberID>";
    struct
    {
        std::wstring body;  // after the Name element
        bool accepted;
    } const cases[] = {
        {core, true},
        {L"<Description>d</Description>" + core + L"<ConnectionMode>auto</ConnectionMode>", true},
        {core + L"<Context><AccessString> a  b </AccessString><UserLogonCred><UserName>u</UserName>"
                L"<Password>p</Password></UserLogonCred><Compression>ENABLE</Compression>"
                L"<AuthProtocol> PAP </AuthProtocol></Context>",
         true},
        {core + L"<x:Extra xmlns:x=\"urn:other\">anything</x:Extra>", true},
        {L"<IsDefault>1</IsDefault><SubscriberID></SubscriberID>", true},
        {L"<SubscriberID>1</SubscriberID><IsDefault>true</IsDefault>", false},  // out of order
        {L"<IsDefault>yes</IsDefault><SubscriberID>1</SubscriberID>", false},
        {L"<IsDefault>true</IsDefault><SubscriberID>1234567890123456</SubscriberID>", false},
        {L"<IsDefault>true</IsDefault><SubscriberID>12a</SubscriberID>", false},
        {L"<Description>" + std::wstring(256, L'd') + L"</Description>" + core, false},
        {core + L"<ProfileCreationType>Mine</ProfileCreationType>", false},  // also out of order
        {L"<IsDefault>true</IsDefault><ProfileCreationType>Mine</ProfileCreationType><SubscriberID>1</SubscriberID>",
         false},
        {core + L"<ConnectionMode>always</ConnectionMode>", false},
        {core + L"<Context><AccessString>" + std::wstring(101, L'a') + L"</AccessString></Context>", false},
        {core + L"<Context><AccessString>   </AccessString></Context>", false},
        {core + L"<Context><AuthProtocol>chap</AuthProtocol></Context>", false},
        {core + L"<Context><AuthProtocol></AuthProtocol></Context>", false},
        {core + L"<Context><UserLogonCred><Password>p</Password></UserLogonCred></Context>", false},
        {core + L"<Context><UserLogonCred><UserName>" + std::wstring(256, L'u') +
             L"</UserName></UserLogonCred></Context>",
         false},
        {core + L"<Context><UserLogonCred><UserName>u</UserName><Password>" + std::wstring(256, L'p') +
             L"</Password></UserLogonCred></Context>",
         false},
        {core + L"<Context><AuthProtocol>PAP</AuthProtocol><AccessString>a</AccessString></Context>", false},
        {core + L"<Unknown/>", false},
        {core + L"<Context><AccessString>a\x0001</AccessString></Context>", false},
        {core + L"<Context><AccessString>a&#1;</AccessString></Context>", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::wstring name = L"Schema " + std::to_wstring(index++);
        std::wstring xml = head + L"<Name>" + name + L"</Name>" + c.body + L"</MBNProfile>";
        HRESULT result = manager->CreateConnectionProfile(xml.c_str());
        EXPECT_EQ(c.accepted, SUCCEEDED(result)) << testing::PrintToString(xml);
        EXPECT_EQ(c.accepted ? S_OK : E_INVALIDARG, result);
    }
    // A name of 255 characters is the longest one; an empty one is refused.
    std::wstring longest = head + L"<Name>" + std::wstring(255, L'n') + L"</Name>" + core + L"</MBNProfile>";
    EXPECT_EQ(S_OK, manager->CreateConnectionProfile(longest.c_str()));
    std::wstring tooLong = head + L"<Name>" + std::wstring(256, L'n') + L"</Name>" + core + L"</MBNProfile>";
    EXPECT_EQ(E_INVALIDARG, manager->CreateConnectionProfile(tooLong.c_str()));
    std::wstring empty = head + L"<Name></Name>" + core + L"</MBNProfile>";
    EXPECT_EQ(E_INVALIDARG, manager->CreateConnectionProfile(empty.c_str()));
}

TEST_F(MbnSimTest, ProfileStoreListsCreatesUpdatesAndRejects)
{
    scenario.AddProfile("001.xml", Profile("First", "26201"));
    scenario.AddProfile("002.xml", Profile("Second &amp; more", "26202"));
    ComRef<IMbnConnectionProfileManager> manager = ProfileManager();
    ASSERT_TRUE(manager);

    SAFEARRAY* array = nullptr;
    ASSERT_EQ(S_OK, manager->GetConnectionProfiles(nullptr, &array));
    std::pair<LONG, LONG> bounds = Bounds(array);
    ASSERT_EQ(std::make_pair(0L, 1L), bounds);
    for (LONG i = bounds.first; i <= bounds.second; ++i) {
        IMbnConnectionProfile* raw = nullptr;
        ASSERT_EQ(S_OK, SafeArrayGetElement(array, &i, &raw));
        ComRef<IMbnConnectionProfile> item(raw);
        BSTR xml = nullptr;
        ASSERT_EQ(S_OK, item->GetProfileXmlData(&xml));
        EXPECT_EQ(Wide(i == bounds.first ? Profile("First", "26201") : Profile("Second &amp; more", "26202")),
                  TakeString(xml));
    }
    SafeArrayDestroy(array);

    const std::string created = Profile("Mine", "26202");
    EXPECT_EQ(S_OK, manager->CreateConnectionProfile(Wide(created).c_str()));
    EXPECT_TRUE(FAILED(manager->CreateConnectionProfile(Wide(created).c_str())));  // same name again
    const std::string rejected[] = {
        "<?xml version=\"1.0\"?><MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\"><Name>X</Name>",
        "<MBNProfile><Name>X</Name><IsDefault>true</IsDefault><SubscriberID>1</SubscriberID></MBNProfile>",
        "<MBNProfile xmlns=\"http://example.com/v1\"><Name>X</Name><IsDefault>true</IsDefault><SubscriberID>1</SubscriberID></MBNProfile>",
        "<MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\"><IsDefault>true</IsDefault><SubscriberID>1</SubscriberID></MBNProfile>",
        "<MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\"><Name>X</Name><IsDefault>true</IsDefault></MBNProfile>",
        "<MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\"><Name>A & B</Name><IsDefault>true</IsDefault><SubscriberID>1</SubscriberID></MBNProfile>",
    };
    for (const auto& xml : rejected)
        EXPECT_TRUE(FAILED(manager->CreateConnectionProfile(Wide(xml).c_str()))) << xml;
    std::vector<std::string> stored = scenario.ProfileFiles();
    ASSERT_EQ(3u, stored.size());
    EXPECT_EQ(created, stored[2]);

    // Looked up by its resolved name, and replaced in place.
    ComRef<IMbnConnectionProfile> second;
    ASSERT_EQ(S_OK, manager->GetConnectionProfile(nullptr, L"Second & more", second.Address()));
    const std::string updated = Profile("Second &amp; more", "99999");
    EXPECT_TRUE(FAILED(second->UpdateProfile(L"<MBNProfile/>")));
    EXPECT_EQ(S_OK, second->UpdateProfile(Wide(updated).c_str()));
    stored = scenario.ProfileFiles();
    ASSERT_EQ(3u, stored.size());
    EXPECT_EQ(updated, stored[1]);

    // Asked for one interface, only the profiles of its subscriber come back.
    ComRef<IMbnInterface> modem = Interface(MODEM2);
    ASSERT_TRUE(modem);
    ASSERT_EQ(S_OK, manager->GetConnectionProfiles(modem.Get(), &array));
    EXPECT_EQ(std::make_pair(0L, 0L), Bounds(array));  // only "Mine" still has subscriber 26202
    SafeArrayDestroy(array);
}

}  // namespace
