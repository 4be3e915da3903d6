// Test helpers for the Mobile Broadband stand-in: event sinks that record what the service calls.
#pragma once

#include "mbn/MbnApi.h"

#include <windows.h>

// A sink for both event interfaces that records the last completion and the calling thread.
class RecordingSink final : public IMbnPinEvents, public IMbnConnectionEvents
{
public:
    RecordingSink();
    ~RecordingSink();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnEnableComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnDisableComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnEnterComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnChangeComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnUnblockComplete(IMbnPin*, MBN_PIN_INFO*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnConnectComplete(IMbnConnection*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnDisconnectComplete(IMbnConnection*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnConnectStateChange(IMbnConnection*) override;
    HRESULT STDMETHODCALLTYPE OnVoiceCallStateChange(IMbnConnection*) override;

    // Waits (bounded) for the next completion; false on timeout.
    bool WaitForCompletion(DWORD timeoutMs);

    const wchar_t* lastKind;  // "Enable", "Disable", "Enter", "Connect", "Disconnect"
    ULONG lastRequest;
    HRESULT lastStatus;
    DWORD lastThread;
    MBN_PIN_INFO lastPinInfo;
    MBN_ACTIVATION_STATE stateAtCompletion;
    LONG completions;

private:
    void Complete(const wchar_t* kind, ULONG request, HRESULT status);
    // A connection's completion, with the state the connection had when it came.
    void CompleteConnection(const wchar_t* kind, IMbnConnection* connection, ULONG request, HRESULT status);
    LONG refs;
    HANDLE completed;
};
