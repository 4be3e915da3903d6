// The two event sinks the program registers with the Mobile Broadband service. The service calls
// them on its own threads, so reference counts change only with interlocked operations.
#pragma once

#include "core/CriticalSection.h"
#include "core/SyncEvent.h"
#include "mbn/MbnApi.h"

// What the service answered to one PIN request or state query.
struct PinAnswer
{
    int answered;    // 1 once the service answered
    HRESULT status;  // E_FAIL until an answer came
    int hasInfo;     // 1 when the answer carried the PIN information
    MBN_PIN_INFO info;
};

// Learns the outcome of one SIM PIN request. The PIN operation owns the event and the status word
// and must call Detach before they go: a completion that the service delivers later (after a
// time-out, or while the sink is being unadvised) then finds nothing to write.
class PinEventSink : public IMbnPinEvents
{
public:
    // Starts with one reference, the caller's. With `answer`, the PIN information of the
    // completion is kept there too.
    PinEventSink(SyncEvent* completionEvent, HRESULT* status, PinAnswer* answer = nullptr);
    virtual ~PinEventSink();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnEnableComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                               HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnDisableComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnEnterComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                              HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnChangeComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                               HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnUnblockComplete(IMbnPin* pin, MBN_PIN_INFO* pinInfo, ULONG requestID,
                                                HRESULT status) override;

    // Forgets the event and the status word. When it returns, no completion is writing them and
    // none will: completions write under the same lock.
    void Detach();

private:
    void Complete(HRESULT result, const MBN_PIN_INFO* info);

    SyncEvent* completionEvent;
    HRESULT* status;
    PinAnswer* answer;
    volatile LONG refCount;
    CriticalSection targetLock;
};

// Learns the answer to one PIN state query (which PIN the SIM waits for, and how many attempts
// are left), with the same Detach rule as the PIN request's sink.
class PinManagerEventSink : public IMbnPinManagerEvents
{
public:
    // Starts with one reference, the caller's.
    PinManagerEventSink(SyncEvent* completionEvent, PinAnswer* answer);
    virtual ~PinManagerEventSink();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnPinListAvailable(IMbnPinManager* pinManager) override;
    HRESULT STDMETHODCALLTYPE OnGetPinStateComplete(IMbnPinManager* pinManager, MBN_PIN_INFO pinInfo, ULONG requestID,
                                                    HRESULT status) override;

    void Detach();

private:
    SyncEvent* completionEvent;
    PinAnswer* answer;
    volatile LONG refCount;
    CriticalSection targetLock;
};

// What the connection event sink tells a window: posted messages only, so the service's thread
// never touches the program's state. The state itself is read by polling, as before.
struct ConnectionEventTarget
{
    HWND window;           // none: every event is ignored
    UINT stateMessage;     // a connection changed state (or a disconnect completed): refresh
    UINT completeMessage;  // a connect request completed: wParam its request id, lParam its status
};

// Kept registered for the connection events while the program runs. Each event becomes a posted
// message to the target window.
class ConnectionEventSink : public IMbnConnectionEvents
{
public:
    // Starts with one reference, the caller's.
    ConnectionEventSink();
    explicit ConnectionEventSink(const ConnectionEventTarget& target);
    virtual ~ConnectionEventSink();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnConnectComplete(IMbnConnection* newConnection, ULONG requestID,
                                                HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnDisconnectComplete(IMbnConnection* newConnection, ULONG requestID,
                                                   HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnConnectStateChange(IMbnConnection* newConnection) override;
    HRESULT STDMETHODCALLTYPE OnVoiceCallStateChange(IMbnConnection* newConnection) override;

private:
    void Post(UINT message, WPARAM wParam, LPARAM lParam) const;

    volatile LONG refCount;
    ConnectionEventTarget target;
};

// Kept registered for the modems' own events while the program runs: a change of a modem's ready
// state (a SIM inserted or removed, the SIM locked or unlocked) becomes the target's refresh
// message, so the window shows it at once instead of at its next timed refresh. The other events
// are ignored.
class InterfaceEventSink : public IMbnInterfaceEvents
{
public:
    // Starts with one reference, the caller's.
    explicit InterfaceEventSink(const ConnectionEventTarget& target);
    virtual ~InterfaceEventSink();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnInterfaceCapabilityAvailable(IMbnInterface* newInterface) override;
    HRESULT STDMETHODCALLTYPE OnSubscriberInformationChange(IMbnInterface* newInterface) override;
    HRESULT STDMETHODCALLTYPE OnReadyStateChange(IMbnInterface* newInterface) override;
    HRESULT STDMETHODCALLTYPE OnEmergencyModeChange(IMbnInterface* newInterface) override;
    HRESULT STDMETHODCALLTYPE OnHomeProviderAvailable(IMbnInterface* newInterface) override;
    HRESULT STDMETHODCALLTYPE OnPreferredProvidersChange(IMbnInterface* newInterface) override;
    HRESULT STDMETHODCALLTYPE OnSetPreferredProvidersComplete(IMbnInterface* newInterface, ULONG requestID,
                                                              HRESULT status) override;
    HRESULT STDMETHODCALLTYPE OnScanNetworkComplete(IMbnInterface* newInterface, ULONG requestID,
                                                    HRESULT status) override;

private:
    volatile LONG refCount;
    ConnectionEventTarget target;
};
