// The PIN and connection sinks, alone and as the stand-in service calls them on its thread.
#include <gtest/gtest.h>

#include "core/SyncEvent.h"
#include "mbn/MbnApi.h"
#include "mbn/MbnEventSinks.h"
#include "platform/ComApartment.h"
#include "platform/ComObject.h"
#include "platform/Handles.h"
#include "support/ScenarioFile.h"
#include "support/WineApp.h"

namespace {

LONG pinSinksDeleted = 0;
LONG connectionSinksDeleted = 0;

// Counts deletions outside the object, so the number can still be read once Release has destroyed
// it.
class CountedPinSink : public PinEventSink
{
public:
    CountedPinSink(SyncEvent* event, HRESULT* status) : PinEventSink(event, status) {}
    ~CountedPinSink() override { InterlockedIncrement(&pinSinksDeleted); }
};

class CountedConnectionSink : public ConnectionEventSink
{
public:
    ~CountedConnectionSink() override { InterlockedIncrement(&connectionSinksDeleted); }
};

TEST(PinEventSink, AnswersOnlyForItsOwnInterface)
{
    SyncEvent event;
    HRESULT status = E_FAIL;
    PinEventSink* sink = new PinEventSink(&event, &status);
    struct Row
    {
        const IID* iid;
        HRESULT result;
    } rows[] = {{&IID_IUnknown, S_OK},
                {&IID_IMbnPinEvents, S_OK},
                {&IID_IMbnConnectionEvents, E_NOINTERFACE},
                {&IID_IMbnPin, E_NOINTERFACE}};
    for (const Row& row : rows) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(row.result, sink->QueryInterface(*row.iid, &out));
        if (row.result == S_OK) {
            EXPECT_EQ(static_cast<IMbnPinEvents*>(sink), out);
            EXPECT_EQ(1u, sink->Release());  // the reference QueryInterface added
        } else
            EXPECT_EQ(nullptr, out);
    }
    EXPECT_EQ(0u, sink->Release());
}

TEST(ConnectionEventSink, AnswersOnlyForItsOwnInterfaceAndIgnoresEvents)
{
    ConnectionEventSink* sink = new ConnectionEventSink;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, sink->QueryInterface(IID_IMbnPinEvents, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_IMbnConnectionEvents, &out));
    EXPECT_EQ(static_cast<IMbnConnectionEvents*>(sink), out);
    EXPECT_EQ(S_OK, sink->OnConnectComplete(nullptr, 1, E_FAIL));
    EXPECT_EQ(S_OK, sink->OnDisconnectComplete(nullptr, 2, S_OK));
    EXPECT_EQ(S_OK, sink->OnConnectStateChange(nullptr));
    EXPECT_EQ(S_OK, sink->OnVoiceCallStateChange(nullptr));
    // The successful query raised the count from 1 to 2, so it takes two releases to reach 0.
    EXPECT_EQ(1u, sink->Release());
    EXPECT_EQ(0u, sink->Release());
}

TEST(InterfaceEventSink, AnswersOnlyForItsOwnInterfaceAndPostsOnlyReadyStateChanges)
{
    const UINT REFRESH = WM_APP + 41;
    // A message-only window of this thread: what the sink posts waits in this thread's queue until
    // posted() takes it out, so no message loop is needed.
    HWND target = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, target);
    InterfaceEventSink* sink = new InterfaceEventSink(ConnectionEventTarget{target, REFRESH, WM_APP + 42});
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, sink->QueryInterface(IID_IMbnConnectionEvents, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_IMbnInterfaceEvents, &out));
    EXPECT_EQ(static_cast<IMbnInterfaceEvents*>(sink), out);
    EXPECT_EQ(1u, sink->Release());

    auto posted = [&] {
        int count = 0;
        MSG message;
        // A refresh counts 1 and any other message 1000, so one sum tells them apart: one refresh
        // and one stray message give 1001, which fails both checks below.
        while (PeekMessageW(&message, target, 0, 0, PM_REMOVE))
            count += message.message == REFRESH ? 1 : 1000;
        return count;
    };
    EXPECT_EQ(S_OK, sink->OnInterfaceCapabilityAvailable(nullptr));
    EXPECT_EQ(S_OK, sink->OnSubscriberInformationChange(nullptr));
    EXPECT_EQ(S_OK, sink->OnEmergencyModeChange(nullptr));
    EXPECT_EQ(S_OK, sink->OnHomeProviderAvailable(nullptr));
    EXPECT_EQ(S_OK, sink->OnPreferredProvidersChange(nullptr));
    EXPECT_EQ(S_OK, sink->OnSetPreferredProvidersComplete(nullptr, 1, S_OK));
    EXPECT_EQ(S_OK, sink->OnScanNetworkComplete(nullptr, 2, E_FAIL));
    // The sink was called on this thread, so a message it posted during those calls would already
    // be in the queue.
    EXPECT_EQ(0, posted());
    EXPECT_EQ(S_OK, sink->OnReadyStateChange(nullptr));
    EXPECT_EQ(1, posted());
    EXPECT_EQ(0u, sink->Release());
    DestroyWindow(target);
}

TEST(EventSinks, LastReleaseDeletesExactlyOnce)
{
    // The counters are shared by the whole file, so they start from 0 here even when the test is
    // repeated in one process.
    pinSinksDeleted = 0;
    connectionSinksDeleted = 0;
    SyncEvent event;
    HRESULT status = E_FAIL;
    CountedPinSink* pin = new CountedPinSink(&event, &status);
    EXPECT_EQ(2u, pin->AddRef());
    EXPECT_EQ(1u, pin->Release());
    // Must be checked before the last release: a sink deleted too early would otherwise show the
    // same final count.
    EXPECT_EQ(0, pinSinksDeleted);
    EXPECT_EQ(0u, pin->Release());
    EXPECT_EQ(1, pinSinksDeleted);

    CountedConnectionSink* connection = new CountedConnectionSink;
    EXPECT_EQ(0u, connection->Release());
    EXPECT_EQ(1, connectionSinksDeleted);
}

TEST(PinEventSink, EveryCompletionButTheChangeOfThePinCompletesTheWait)
{
    SyncEvent event;
    ASSERT_EQ(1, event.Create(1, 0));
    HRESULT status = E_FAIL;
    PinEventSink* sink = new PinEventSink(&event, &status);
    MBN_PIN_INFO info = {};
    EXPECT_EQ(S_OK, sink->OnChangeComplete(nullptr, &info, 1, S_OK));
    EXPECT_EQ(E_FAIL, status);
    EXPECT_EQ(0, event.Wait(0));

    typedef HRESULT (STDMETHODCALLTYPE PinEventSink::*Completion)(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT);
    Completion completions[] = {&PinEventSink::OnEnableComplete, &PinEventSink::OnDisableComplete,
                                &PinEventSink::OnEnterComplete, &PinEventSink::OnUnblockComplete};
    HRESULT reported = static_cast<HRESULT>(0x80040001);
    for (Completion completion : completions) {
        status = E_FAIL;
        event.Reset();
        EXPECT_EQ(S_OK, (sink->*completion)(nullptr, &info, 7, reported));
        EXPECT_EQ(reported, status);
        EXPECT_EQ(1, event.Wait(0));
        ++reported;
    }
    sink->Release();
}

// Records that the service called it; advised after the sink under test, so the service has
// already called that one when this one is called (it calls sinks in the order of advising).
class ProbeSink : public IMbnPinEvents
{
public:
    // The count starts at 1 for the creator; the fixture gives that reference back in TearDown,
    // while the service holds its own from Advise.
    ProbeSink() : refs(1) { done.Create(1, 0); }
    virtual ~ProbeSink() {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IMbnPinEvents)
            return E_NOINTERFACE;
        *out = static_cast<IMbnPinEvents*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because refs no longer exists after delete this.
        LONG n = InterlockedDecrement(&refs);
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE OnEnableComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override { return Seen(); }
    HRESULT STDMETHODCALLTYPE OnDisableComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override { return Seen(); }
    HRESULT STDMETHODCALLTYPE OnEnterComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override { return Seen(); }
    HRESULT STDMETHODCALLTYPE OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUnblockComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override { return S_OK; }
    SyncEvent done;

private:
    HRESULT Seen()
    {
        done.Set();
        return S_OK;
    }
    LONG refs;
};

// One PIN request against the stand-in, with the sink under test advised on the interface
// manager's connection point, as a PIN operation does it.
class PinRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, apartment.Initialize(1));
        ASSERT_EQ(1, completion.Create(1, 0));
    }

    void Prepare(const wchar_t* delay)
    {
        scenario.Write(
            testsupport::ModemSection(L"Modem1", L"{A1}", L"QUALCOMM INCORPORATED",
                                      std::wstring(L"Pin=1234\r\nPinMode=2\r\nPinDelayMs=") + delay + L"\r\n"));
        manager.Reset(
            static_cast<IMbnInterfaceManager*>(CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager)));
        ASSERT_TRUE(manager);
        ComRef<IConnectionPointContainer> container;
        ASSERT_EQ(S_OK, manager.QueryTo(IID_IConnectionPointContainer, container));
        ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_IMbnPinEvents, point.Address()));
        sink = new PinEventSink(&completion, &status);
        ASSERT_EQ(S_OK, point->Advise(static_cast<IMbnPinEvents*>(sink), &sinkCookie));
        probe = new ProbeSink;
        ASSERT_EQ(S_OK, point->Advise(probe, &probeCookie));
        ComRef<IMbnInterface> mbnInterface;
        ASSERT_EQ(S_OK, manager->GetInterface(L"{A1}", mbnInterface.Address()));
        ComRef<IMbnPinManager> pins;
        ASSERT_EQ(S_OK, mbnInterface.QueryTo(IID_IMbnPinManager, pins));
        ASSERT_EQ(S_OK, pins->GetPin(MBN_PIN_TYPE_PIN1, pin.Address()));
    }

    void TearDown() override
    {
        if (point) {
            point->Unadvise(sinkCookie);
            point->Unadvise(probeCookie);
        }
        if (sink)
            sink->Release();
        if (probe)
            probe->Release();
        pin.Reset();
        point.Reset();
        manager.Reset();
        EXPECT_EQ(0, testsupport::StandInAdvisedSinks());
        // The service thread lets go of the PIN object it passed to the sinks after calling them.
        EXPECT_TRUE(testsupport::WaitUntil([] { return testsupport::StandInLiveObjects() == 0; }, 5000));
    }

    // Declared before the COM references and so destroyed after them.
    ComApartment apartment;
    testsupport::ScenarioFile scenario;
    SyncEvent completion;
    // Starts as a failure, so a request whose completion never arrives reads as failed.
    HRESULT status = E_FAIL;
    ComRef<IMbnInterfaceManager> manager;
    ComRef<IConnectionPoint> point;
    ComRef<IMbnPin> pin;
    PinEventSink* sink = nullptr;
    ProbeSink* probe = nullptr;
    DWORD sinkCookie = 0;
    DWORD probeCookie = 0;
};

// A completion on the service thread sets the event and leaves the service's status, also a
// failed one.
struct CompletionCase
{
    const char* name;
    bool enter;  // Enter the PIN, or else Enable the protection
    const wchar_t* pin;
    HRESULT status;
};

// PinRequestTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PinCompletionTest : public PinRequestTest, public ::testing::WithParamInterface<CompletionCase>
{
};

TEST_P(PinCompletionTest, OnTheServiceThreadSetsTheEventAndLeavesItsStatus)
{
    const CompletionCase& c = GetParam();
    Prepare(L"50");
    ULONG request = 0;
    // S_OK here only means that the request was accepted. With 9999 against the scenario's 1234,
    // Enter still returns S_OK, and E_ACCESSDENIED arrives later through the sink.
    ASSERT_EQ(S_OK, c.enter ? pin->Enter(c.pin, &request) : pin->Enable(c.pin, &request));
    ASSERT_EQ(1, completion.Wait(10000));
    EXPECT_EQ(c.status, status);
}

const CompletionCase COMPLETIONS[] = {
    {"Succeeded", false, L"1234", S_OK},
    {"Failed", true, L"9999", E_ACCESSDENIED},
};
INSTANTIATE_TEST_SUITE_P(Completions, PinCompletionTest, ::testing::ValuesIn(COMPLETIONS),
                         [](const ::testing::TestParamInfo<CompletionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PinRequestTest, CompletionThatNeverComesLeavesTheInitialFailure)
{
    Prepare(L"never");
    ULONG request = 0;
    ASSERT_EQ(S_OK, pin->Disable(L"1234", &request));
    int timedOut = 0;
    // The separate flag tells a time-out from a wait that returned 0 for another reason.
    EXPECT_EQ(0, completion.Wait(300, &timedOut));
    EXPECT_EQ(1, timedOut);
    EXPECT_EQ(E_FAIL, status);
}

TEST_F(PinRequestTest, LateCompletionAfterDetachTouchesNothing)
{
    Prepare(L"100");
    // The operation has given up (as after its time-out) while the sink is still advised; the
    // service completes the request afterwards on its own thread.
    sink->Detach();
    ULONG request = 0;
    ASSERT_EQ(S_OK, pin->Enable(L"1234", &request));
    // The probe is the only sign that the service has completed the request, since the detached
    // sink must leave the event unset. Checking without this wait could pass simply because the
    // 100 ms were not over.
    ASSERT_EQ(1, probe->done.Wait(10000));
    EXPECT_EQ(E_FAIL, status);
    EXPECT_EQ(0, completion.Wait(0));
}

}  // namespace
