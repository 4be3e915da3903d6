#include "mbn/MbnEventSinks.h"

namespace {

// The shared QueryInterface of both sinks: the sink itself for IUnknown and its own interface.
HRESULT QueryOwnInterface(IUnknown* sink, REFIID own, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != own)
        return E_NOINTERFACE;
    *out = sink;
    sink->AddRef();
    return S_OK;
}

}  // namespace

PinEventSink::PinEventSink(SyncEvent* completionEvent, HRESULT* status, PinAnswer* answer)
    : completionEvent(completionEvent), status(status), answer(answer), refCount(1)
{
}

PinEventSink::~PinEventSink() {}

HRESULT PinEventSink::QueryInterface(REFIID iid, void** out)
{
    return QueryOwnInterface(static_cast<IMbnPinEvents*>(this), IID_IMbnPinEvents, iid, out);
}

ULONG PinEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount)); }

ULONG PinEventSink::Release()
{
    LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

void PinEventSink::Complete(HRESULT result, const MBN_PIN_INFO* info)
{
    CriticalSectionLock hold(targetLock);
    if (status)
        *status = result;
    if (answer) {
        answer->answered = 1;
        answer->status = result;
        answer->hasInfo = info ? 1 : 0;
        if (info)
            answer->info = *info;
    }
    if (completionEvent)
        completionEvent->Set();
}

void PinEventSink::Detach()
{
    CriticalSectionLock hold(targetLock);
    completionEvent = nullptr;
    status = nullptr;
    answer = nullptr;
}

HRESULT PinEventSink::OnEnableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG, HRESULT result)
{
    Complete(result, info);
    return S_OK;
}

HRESULT PinEventSink::OnDisableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG, HRESULT result)
{
    Complete(result, info);
    return S_OK;
}

HRESULT PinEventSink::OnEnterComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG, HRESULT result)
{
    Complete(result, info);
    return S_OK;
}

HRESULT PinEventSink::OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) { return S_OK; }

HRESULT PinEventSink::OnUnblockComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG, HRESULT result)
{
    Complete(result, info);
    return S_OK;
}

PinManagerEventSink::PinManagerEventSink(SyncEvent* completionEvent, PinAnswer* answer)
    : completionEvent(completionEvent), answer(answer), refCount(1)
{
}

PinManagerEventSink::~PinManagerEventSink() {}

HRESULT PinManagerEventSink::QueryInterface(REFIID iid, void** out)
{
    return QueryOwnInterface(static_cast<IMbnPinManagerEvents*>(this), IID_IMbnPinManagerEvents, iid, out);
}

ULONG PinManagerEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount)); }

ULONG PinManagerEventSink::Release()
{
    LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT PinManagerEventSink::OnPinListAvailable(IMbnPinManager*) { return S_OK; }

HRESULT PinManagerEventSink::OnGetPinStateComplete(IMbnPinManager*, MBN_PIN_INFO info, ULONG, HRESULT result)
{
    CriticalSectionLock hold(targetLock);
    if (answer) {
        answer->answered = 1;
        answer->status = result;
        answer->hasInfo = 1;
        answer->info = info;
    }
    if (completionEvent)
        completionEvent->Set();
    return S_OK;
}

void PinManagerEventSink::Detach()
{
    CriticalSectionLock hold(targetLock);
    completionEvent = nullptr;
    answer = nullptr;
}

ConnectionEventSink::ConnectionEventSink() : refCount(1), target{nullptr, 0, 0} {}

ConnectionEventSink::ConnectionEventSink(const ConnectionEventTarget& target) : refCount(1), target(target) {}

ConnectionEventSink::~ConnectionEventSink() {}

HRESULT ConnectionEventSink::QueryInterface(REFIID iid, void** out)
{
    return QueryOwnInterface(static_cast<IMbnConnectionEvents*>(this), IID_IMbnConnectionEvents, iid, out);
}

ULONG ConnectionEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount)); }

ULONG ConnectionEventSink::Release()
{
    LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

void ConnectionEventSink::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (target.window && message)
        PostMessageW(target.window, message, wParam, lParam);
}

HRESULT ConnectionEventSink::OnConnectComplete(IMbnConnection*, ULONG requestID, HRESULT status)
{
    Post(target.completeMessage, requestID, static_cast<LPARAM>(status));
    return S_OK;
}

HRESULT ConnectionEventSink::OnDisconnectComplete(IMbnConnection*, ULONG, HRESULT)
{
    Post(target.stateMessage, 0, 0);
    return S_OK;
}

HRESULT ConnectionEventSink::OnConnectStateChange(IMbnConnection*)
{
    Post(target.stateMessage, 0, 0);
    return S_OK;
}

HRESULT ConnectionEventSink::OnVoiceCallStateChange(IMbnConnection*) { return S_OK; }

InterfaceEventSink::InterfaceEventSink(const ConnectionEventTarget& target) : refCount(1), target(target) {}

InterfaceEventSink::~InterfaceEventSink() {}

HRESULT InterfaceEventSink::QueryInterface(REFIID iid, void** out)
{
    return QueryOwnInterface(static_cast<IMbnInterfaceEvents*>(this), IID_IMbnInterfaceEvents, iid, out);
}

ULONG InterfaceEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount)); }

ULONG InterfaceEventSink::Release()
{
    LONG count = InterlockedDecrement(&refCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT InterfaceEventSink::OnReadyStateChange(IMbnInterface*)
{
    if (target.window && target.stateMessage)
        PostMessageW(target.window, target.stateMessage, 0, 0);
    return S_OK;
}

HRESULT InterfaceEventSink::OnInterfaceCapabilityAvailable(IMbnInterface*) { return S_OK; }
HRESULT InterfaceEventSink::OnSubscriberInformationChange(IMbnInterface*) { return S_OK; }
HRESULT InterfaceEventSink::OnEmergencyModeChange(IMbnInterface*) { return S_OK; }
HRESULT InterfaceEventSink::OnHomeProviderAvailable(IMbnInterface*) { return S_OK; }
HRESULT InterfaceEventSink::OnPreferredProvidersChange(IMbnInterface*) { return S_OK; }
HRESULT InterfaceEventSink::OnSetPreferredProvidersComplete(IMbnInterface*, ULONG, HRESULT) { return S_OK; }
HRESULT InterfaceEventSink::OnScanNetworkComplete(IMbnInterface*, ULONG, HRESULT) { return S_OK; }
