#include "mbn/MbnPin.h"

#include "core/SyncEvent.h"
#include "mbn/MbnEventSinks.h"
#include "platform/ComObject.h"
#include "platform/Handles.h"

#include <new>

namespace {

// The objects a PIN call goes through, released in the reverse of this order.
struct PinObjects
{
    ComRef<IMbnInterfaceManager> interfaceManager;
    ComRef<IMbnInterface> mbnInterface;
    ComRef<IMbnPinManager> pinManager;

    // 1 with the three in place for the modem `interfaceId`.
    int Open(const wchar_t* interfaceId)
    {
        interfaceManager.Reset(
            static_cast<IMbnInterfaceManager*>(CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager)));
        if (!interfaceManager || !interfaceId)
            return 0;
        if (FAILED(interfaceManager->GetInterface(interfaceId, mbnInterface.Address())) || !mbnInterface)
            return 0;
        return SUCCEEDED(mbnInterface->QueryInterface(IID_IMbnPinManager, pinManager.VoidAddress())) && pinManager ? 1
                                                                                                                   : 0;
    }
    // The connection point of `events` on the interface manager, which serves the PIN events.
    int FindEvents(REFIID events, ComRef<IConnectionPoint>& point)
    {
        ComRef<IConnectionPointContainer> container;
        if (FAILED(interfaceManager->QueryInterface(IID_IConnectionPointContainer, container.VoidAddress())) ||
            !container)
            return 0;
        return SUCCEEDED(container->FindConnectionPoint(events, point.Address())) && point ? 1 : 0;
    }
};

void WaitForAnswer(SyncEvent& completed, DWORD timeoutMs, PinWait wait)
{
    if (wait == PIN_WAIT_PUMPING)
        completed.WaitPumping(timeoutMs);
    else
        completed.Wait(timeoutMs);
}

HRESULT SendRequest(IMbnPin* pin, int kind, const wchar_t* text, const wchar_t* newPin, ULONG* requestId)
{
    switch (kind) {
    case PIN_OPERATION_ENABLE:
        return pin->Enable(text, requestId);
    case PIN_OPERATION_DISABLE:
        return pin->Disable(text, requestId);
    case PIN_OPERATION_ENTER:
        return pin->Enter(text, requestId);
    case PIN_OPERATION_UNBLOCK:
        return pin->Unblock(text, newPin ? newPin : L"", requestId);
    default:
        return E_INVALIDARG;
    }
}

}  // namespace

ULONG GetPinMode(const MbnDevice& device)
{
    MBN_PIN_MODE mode = MBN_PIN_MODE_ENABLED;
    ComRef<IMbnInterface> mbnInterface(device.GetInterface());
    if (!mbnInterface)
        return mode;
    ComRef<IMbnPinManager> pinManager;
    if (FAILED(mbnInterface->QueryInterface(IID_IMbnPinManager, pinManager.VoidAddress())) || !pinManager)
        return mode;
    ComRef<IMbnPin> pin;
    if (FAILED(pinManager->GetPin(MBN_PIN_TYPE_PIN1, pin.Address())) || !pin)
        return mode;
    pin->get_PinMode(&mode);
    return static_cast<ULONG>(mode);
}

PinResult RunPinOperation(const wchar_t* interfaceId, int kind, MBN_PIN_TYPE pinType, const wchar_t* pin,
                          const wchar_t* newPin, DWORD timeoutMs, PinWait wait)
{
    PinResult result = {PIN_OUTCOME_FAILED, {0, E_FAIL, 0, {}}};
    // Declared before the objects they serve, so that they go after them: the sink is detached
    // and unadvised before the event and the answer it writes to.
    SyncEvent completed;
    PinAnswer answer = {0, E_FAIL, 0, {}};
    PinObjects objects;
    ComRef<IMbnPin> pinObject;
    ComRef<IConnectionPoint> connectionPoint;
    ComRef<PinEventSink> sink;
    if (kind < PIN_OPERATION_ENABLE || kind > PIN_OPERATION_UNBLOCK || !objects.Open(interfaceId))
        return result;
    if (FAILED(objects.pinManager->GetPin(pinType, pinObject.Address())) || !pinObject)
        return result;
    if (!completed.Create(0, 0))
        return result;
    sink.Reset(new (std::nothrow) PinEventSink(&completed, nullptr, &answer));
    if (!sink)
        return result;
    Advice advice;
    if (!objects.FindEvents(IID_IMbnPinEvents, connectionPoint) ||
        FAILED(AdviseSink(connectionPoint.Get(), sink.Get(), advice))) {
        sink->Detach();
        return result;
    }
    ULONG requestId = 0;
    HRESULT sent = SendRequest(pinObject.Get(), kind, pin ? pin : L"", newPin, &requestId);
    if (SUCCEEDED(sent))
        WaitForAnswer(completed, timeoutMs, wait);
    // From here on no completion writes the answer or sets the event, even one the service is
    // delivering right now or delivers after the sink was unadvised.
    sink->Detach();
    advice.Reset();
    result.answer = answer;
    if (FAILED(sent))
        result.outcome = PIN_OUTCOME_FAILED;
    else if (!answer.answered)
        result.outcome = PIN_OUTCOME_NO_ANSWER;
    else
        result.outcome = SUCCEEDED(answer.status) ? PIN_OUTCOME_DONE : PIN_OUTCOME_FAILED;
    return result;
}

int PinOperation(const MbnDevice& device, int kind, const wchar_t* pin, DWORD timeoutMs)
{
    if (kind == PIN_OPERATION_UNBLOCK)
        return 0;
    return RunPinOperation(device.interfaceId, kind, MBN_PIN_TYPE_PIN1, pin, nullptr, timeoutMs, PIN_WAIT_PLAIN)
                       .outcome == PIN_OUTCOME_DONE
               ? 1
               : 0;
}

int QueryPinState(const wchar_t* interfaceId, MBN_PIN_INFO* info, DWORD timeoutMs, PinWait wait)
{
    SyncEvent completed;
    PinAnswer answer = {0, E_FAIL, 0, {}};
    PinObjects objects;
    ComRef<IConnectionPoint> connectionPoint;
    ComRef<PinManagerEventSink> sink;
    if (!info || !objects.Open(interfaceId) || !completed.Create(0, 0))
        return 0;
    sink.Reset(new (std::nothrow) PinManagerEventSink(&completed, &answer));
    if (!sink)
        return 0;
    Advice advice;
    if (!objects.FindEvents(IID_IMbnPinManagerEvents, connectionPoint) ||
        FAILED(AdviseSink(connectionPoint.Get(), sink.Get(), advice))) {
        sink->Detach();
        return 0;
    }
    ULONG requestId = 0;
    HRESULT sent = objects.pinManager->GetPinState(&requestId);
    if (SUCCEEDED(sent))
        WaitForAnswer(completed, timeoutMs, wait);
    sink->Detach();
    advice.Reset();
    if (FAILED(sent) || !answer.answered || FAILED(answer.status))
        return 0;
    *info = answer.info;
    return 1;
}

void GetPinLengths(const wchar_t* interfaceId, MBN_PIN_TYPE pinType, ULONG* minimum, ULONG* maximum)
{
    if (minimum)
        *minimum = MBN_PIN_LENGTH_UNKNOWN;
    if (maximum)
        *maximum = MBN_PIN_LENGTH_UNKNOWN;
    PinObjects objects;
    ComRef<IMbnPin> pin;
    if (!objects.Open(interfaceId) || FAILED(objects.pinManager->GetPin(pinType, pin.Address())) || !pin)
        return;
    ULONG value = 0;
    if (minimum && SUCCEEDED(pin->get_PinLengthMin(&value)))
        *minimum = value;
    if (maximum && SUCCEEDED(pin->get_PinLengthMax(&value)))
        *maximum = value;
}
