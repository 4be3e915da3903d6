#include "MbnSimSupport.h"

RecordingSink::RecordingSink()
    : lastKind(L""), lastRequest(0), lastStatus(E_FAIL), lastThread(0), stateAtCompletion(MBN_ACTIVATION_STATE_NONE),
      completions(0), refs(1), completed(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    ZeroMemory(&lastPinInfo, sizeof(lastPinInfo));
}

RecordingSink::~RecordingSink() { CloseHandle(completed); }

HRESULT RecordingSink::QueryInterface(REFIID iid, void** out)
{
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IMbnPinEvents)
        *out = static_cast<IMbnPinEvents*>(this);
    else if (iid == IID_IMbnConnectionEvents)
        *out = static_cast<IMbnConnectionEvents*>(this);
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

HRESULT RecordingSink::OnEnableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(L"Enable", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnDisableComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(L"Disable", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnEnterComplete(IMbnPin*, MBN_PIN_INFO* info, ULONG request, HRESULT status)
{
    if (info)
        lastPinInfo = *info;
    Complete(L"Enter", request, status);
    return S_OK;
}
HRESULT RecordingSink::OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) { return S_OK; }
HRESULT RecordingSink::OnUnblockComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) { return S_OK; }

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

bool RecordingSink::WaitForCompletion(DWORD timeoutMs) { return WaitForSingleObject(completed, timeoutMs) == WAIT_OBJECT_0; }
