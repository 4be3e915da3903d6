#include "MbnSimSupport.h"

RecordingSink::RecordingSink()
    : lastKind(L""), lastRequest(0), lastStatus(E_FAIL), lastThread(0), stateAtCompletion(MBN_ACTIVATION_STATE_NONE),
      completions(0), readyStateHeard(-1), refs(1), completed(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      readyChanged(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    ZeroMemory(&lastPinInfo, sizeof(lastPinInfo));
}

RecordingSink::~RecordingSink()
{
    CloseHandle(completed);
    CloseHandle(readyChanged);
}

HRESULT RecordingSink::QueryInterface(REFIID iid, void** out)
{
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IMbnPinEvents)
        *out = static_cast<IMbnPinEvents*>(this);
    else if (iid == IID_IMbnConnectionEvents)
        *out = static_cast<IMbnConnectionEvents*>(this);
    else if (iid == IID_IMbnPinManagerEvents)
        *out = static_cast<IMbnPinManagerEvents*>(this);
    else if (iid == IID_IMbnInterfaceEvents)
        *out = static_cast<IMbnInterfaceEvents*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG RecordingSink::AddRef() { return InterlockedIncrement(&refs); }

ULONG RecordingSink::Release()
{
    LONG n = InterlockedDecrement(&refs);
    if (n == 0)
        delete this;
    return n;
}

void RecordingSink::Complete(const wchar_t* kind, ULONG request, HRESULT status)
{
    lastKind = kind;
    lastRequest = request;
    lastStatus = status;
    lastThread = GetCurrentThreadId();
    InterlockedIncrement(&completions);
    SetEvent(completed);
}

void RecordingSink::CompletePin(const wchar_t* kind, const MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(kind, request, status);
}

HRESULT RecordingSink::OnEnableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    CompletePin(L"Enable", info, request, status);
    return S_OK;
}
HRESULT RecordingSink::OnDisableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    CompletePin(L"Disable", info, request, status);
    return S_OK;
}
HRESULT RecordingSink::OnEnterComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    CompletePin(L"Enter", info, request, status);
    return S_OK;
}
HRESULT RecordingSink::OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) { return S_OK; }
HRESULT RecordingSink::OnUnblockComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    CompletePin(L"Unblock", info, request, status);
    return S_OK;
}
HRESULT RecordingSink::OnPinListAvailable(IMbnPinManager*) { return S_OK; }
HRESULT RecordingSink::OnGetPinStateComplete(IMbnPinManager*, MBN_PIN_INFO info, ULONG request, HRESULT status)
{
    CompletePin(L"GetPinState", &info, request, status);
    return S_OK;
}

HRESULT RecordingSink::OnConnectComplete(IMbnConnection* connection, ULONG request, HRESULT status)
{
    CompleteConnection(L"Connect", connection, request, status);
    return S_OK;
}
HRESULT RecordingSink::OnDisconnectComplete(IMbnConnection* connection, ULONG request, HRESULT status)
{
    CompleteConnection(L"Disconnect", connection, request, status);
    return S_OK;
}

void RecordingSink::CompleteConnection(const wchar_t* kind, IMbnConnection* connection, ULONG request, HRESULT status)
{
    BSTR profile = nullptr;
    if (connection)
        connection->GetConnectionState(&stateAtCompletion, &profile);
    SysFreeString(profile);
    Complete(kind, request, status);
}
HRESULT RecordingSink::OnConnectStateChange(IMbnConnection*) { return S_OK; }
HRESULT RecordingSink::OnVoiceCallStateChange(IMbnConnection*) { return S_OK; }

HRESULT RecordingSink::OnInterfaceCapabilityAvailable(IMbnInterface*) { return S_OK; }
HRESULT RecordingSink::OnSubscriberInformationChange(IMbnInterface*) { return S_OK; }
HRESULT RecordingSink::OnReadyStateChange(IMbnInterface* modem)
{
    MBN_READY_STATE state = MBN_READY_STATE_OFF;
    if (modem && SUCCEEDED(modem->GetReadyState(&state)))
        InterlockedExchange(&readyStateHeard, static_cast<LONG>(state));
    SetEvent(readyChanged);
    return S_OK;
}
HRESULT RecordingSink::OnEmergencyModeChange(IMbnInterface*) { return S_OK; }
HRESULT RecordingSink::OnHomeProviderAvailable(IMbnInterface*) { return S_OK; }
HRESULT RecordingSink::OnPreferredProvidersChange(IMbnInterface*) { return S_OK; }
HRESULT RecordingSink::OnSetPreferredProvidersComplete(IMbnInterface*, ULONG, HRESULT) { return S_OK; }
HRESULT RecordingSink::OnScanNetworkComplete(IMbnInterface*, ULONG, HRESULT) { return S_OK; }

bool RecordingSink::WaitForCompletion(DWORD timeoutMs)
{
    return WaitForSingleObject(completed, timeoutMs) == WAIT_OBJECT_0;
}
bool RecordingSink::WaitForReadyState(MBN_READY_STATE state, DWORD timeoutMs)
{
    // Changes told before (a test's own scenario written over another) are passed over.
    ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (InterlockedCompareExchange(&readyStateHeard, 0, 0) == static_cast<LONG>(state))
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= end || WaitForSingleObject(readyChanged, static_cast<DWORD>(end - now)) != WAIT_OBJECT_0)
            return InterlockedCompareExchange(&readyStateHeard, 0, 0) == static_cast<LONG>(state);
    }
}
