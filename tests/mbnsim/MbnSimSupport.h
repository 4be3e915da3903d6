// Test helpers for the Mobile Broadband stand-in: event sinks that record what the service calls.
#pragma once

#include "mbn/MbnApi.h"

#include <windows.h>

// A sink for every event interface of the service that records the last completion and the
// calling thread, and counts the modems' ready state changes apart from the completions.
class RecordingSink final : public IMbnPinEvents,
                            public IMbnConnectionEvents,
                            public IMbnPinManagerEvents,
                            public IMbnInterfaceEvents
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
    HRESULT STDMETHODCALLTYPE OnPinListAvailable(IMbnPinManager*) override;
    HRESULT STDMETHODCALLTYPE OnGetPinStateComplete(IMbnPinManager*, MBN_PIN_INFO, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnInterfaceCapabilityAvailable(IMbnInterface*) override;
    HRESULT STDMETHODCALLTYPE OnSubscriberInformationChange(IMbnInterface*) override;
    HRESULT STDMETHODCALLTYPE OnReadyStateChange(IMbnInterface*) override;
    HRESULT STDMETHODCALLTYPE OnEmergencyModeChange(IMbnInterface*) override;
    HRESULT STDMETHODCALLTYPE OnHomeProviderAvailable(IMbnInterface*) override;
    HRESULT STDMETHODCALLTYPE OnPreferredProvidersChange(IMbnInterface*) override;
    HRESULT STDMETHODCALLTYPE OnSetPreferredProvidersComplete(IMbnInterface*, ULONG, HRESULT) override;
    HRESULT STDMETHODCALLTYPE OnScanNetworkComplete(IMbnInterface*, ULONG, HRESULT) override;

    // Waits (bounded) for the next completion; false on timeout.
    bool WaitForCompletion(DWORD timeoutMs);
    // Waits (bounded) until an OnReadyStateChange found the modem in `state`; false on timeout.
    bool WaitForReadyState(MBN_READY_STATE state, DWORD timeoutMs);

    const wchar_t* lastKind;  // "Enable", "Disable", "Enter", "Unblock", "GetPinState", "Connect", "Disconnect"
    ULONG lastRequest;
    HRESULT lastStatus;
    DWORD lastThread;
    MBN_PIN_INFO lastPinInfo;
    MBN_ACTIVATION_STATE stateAtCompletion;
    LONG completions;
    // The ready state the modem had when a change was last told, -1 before any.
    LONG readyStateHeard;

private:
    void Complete(const wchar_t* kind, ULONG request, HRESULT status);
    // A connection's completion, with the state the connection had when it came.
    void CompleteConnection(const wchar_t* kind, IMbnConnection* connection, ULONG request, HRESULT status);
    void CompletePin(const wchar_t* kind, const MBN_PIN_INFO* info, ULONG request, HRESULT status);
    LONG refs;
    HANDLE completed;
    HANDLE readyChanged;
};
