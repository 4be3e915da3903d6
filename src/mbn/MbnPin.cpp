#include "mbn/MbnPin.h"

#include "core/SyncEvent.h"
#include "mbn/MbnEventSinks.h"
#include "platform/ComObject.h"
#include "platform/Handles.h"

#include <new>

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

int PinOperation(const MbnDevice& device, int kind, const wchar_t* pin, DWORD timeoutMs)
{
    // Declared in the reverse of their release order: leaving the function releases the sink,
    // the connection point, the container, the PIN, the PIN manager, the interface and the
    // interface manager, in that order, after the event is closed.
    ComRef<IMbnInterfaceManager> interfaceManager(
        static_cast<IMbnInterfaceManager*>(CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager)));
    ComRef<IMbnInterface> mbnInterface;
    ComRef<IMbnPinManager> pinManager;
    ComRef<IMbnPin> pinObject;
    ComRef<IConnectionPointContainer> container;
    ComRef<IConnectionPoint> connectionPoint;
    ComRef<PinEventSink> sink;
    SyncEvent completed;
    HRESULT status = E_FAIL;

    if (!interfaceManager)
        return 0;
    if (FAILED(interfaceManager->GetInterface(device.interfaceId, mbnInterface.Address())) || !mbnInterface)
        return 0;
    if (FAILED(mbnInterface->QueryInterface(IID_IMbnPinManager, pinManager.VoidAddress())) || !pinManager)
        return 0;
    if (FAILED(pinManager->GetPin(MBN_PIN_TYPE_PIN1, pinObject.Address())) || !pinObject)
        return 0;
    if (!completed.Create(0, 0))
        return 0;
    sink.Reset(new (std::nothrow) PinEventSink(&completed, &status));
    if (!sink)
        return 0;
    // The PIN events come from the interface manager, not from the interface.
    if (FAILED(interfaceManager->QueryInterface(IID_IConnectionPointContainer, container.VoidAddress())) || !container)
    {
        sink->Detach();
        return 0;
    }
    if (FAILED(container->FindConnectionPoint(IID_IMbnPinEvents, connectionPoint.Address())) || !connectionPoint)
    {
        sink->Detach();
        return 0;
    }
    Advice advice;
    if (FAILED(AdviseSink(connectionPoint.Get(), sink.Get(), advice)))
    {
        sink->Detach();
        return 0;
    }

    ULONG requestId = 0;
    HRESULT sent = E_INVALIDARG;
    const wchar_t* text = pin ? pin : L"";
    if (kind == PIN_OPERATION_ENABLE)
        sent = pinObject->Enable(text, &requestId);
    else if (kind == PIN_OPERATION_DISABLE)
        sent = pinObject->Disable(text, &requestId);
    else if (kind == PIN_OPERATION_ENTER)
        sent = pinObject->Enter(text, &requestId);
    if (SUCCEEDED(sent))
        completed.Wait(timeoutMs);
    // From here on no completion writes the status word or sets the event, even one the service
    // is delivering right now or delivers after the sink was unadvised.
    sink->Detach();
    int result = SUCCEEDED(sent) && SUCCEEDED(status) ? 1 : 0;
    advice.Reset();
    completed.Close();
    return result;
}
