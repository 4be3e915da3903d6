#include "mbn/MbnManager.h"

#include <new>

#include "mbn/MbnEventSinks.h"
#include "platform/ComObject.h"
#include "platform/Handles.h"

namespace {

void FreeCapabilityStrings(MBN_INTERFACE_CAPS& caps)
{
    SysFreeString(caps.customDataClass);
    SysFreeString(caps.customBandClass);
    SysFreeString(caps.deviceID);
    SysFreeString(caps.manufacturer);
    SysFreeString(caps.model);
    SysFreeString(caps.firmwareInfo);
}

const ULONG STRONGEST_SIGNAL = 31;

}  // namespace

MbnManager::MbnManager() : eventTarget{nullptr, 0, 0}, subscription(), interfaceSubscription(), lastRefreshStatus(S_OK)
{
}

MbnManager::~MbnManager() { UnsubscribeConnectionEvents(); }

void MbnManager::Clear() { devices.Clear(); }

int MbnManager::Refresh()
{
    Clear();
    HRESULT status = E_FAIL;
    ComRef<IMbnInterfaceManager> manager(static_cast<IMbnInterfaceManager*>(
        CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager, &status)));
    lastRefreshStatus = FAILED(status) ? status : E_FAIL;
    if (!manager)
        return 0;
    SafeArrayOwner interfaces;
    status = manager->GetInterfaces(interfaces.Address());
    lastRefreshStatus = FAILED(status) ? status : E_FAIL;
    if (FAILED(status) || !interfaces.Get())
        return 0;
    lastRefreshStatus = S_OK;
    LONG lower = 0;
    LONG upper = -1;
    if (FAILED(SafeArrayGetLBound(interfaces.Get(), 1, &lower)) ||
        FAILED(SafeArrayGetUBound(interfaces.Get(), 1, &upper)))
        return 0;
    for (LONG index = lower; index <= upper; ++index) {
        ComRef<IUnknown> element;
        if (FAILED(SafeArrayGetElement(interfaces.Get(), &index, element.VoidAddress())) || !element)
            continue;
        ComRef<IMbnInterface> mbnInterface;
        if (FAILED(element.QueryTo(IID_IMbnInterface, mbnInterface)) || !mbnInterface)
            continue;
        MbnDevice* device = Snapshot(mbnInterface.Get());
        if (device)
            devices.Append(device);
    }
    return 1;
}

MbnServiceState ClassifyServiceStatus(HRESULT status)
{
    if (SUCCEEDED(status))
        return MBN_SERVICE_ANSWERS;
    switch (status) {
    // Windows without the service: its classes, its program file or the service itself are not
    // there.
    case REGDB_E_CLASSNOTREG:
    case CO_E_APPNOTFOUND:
    case HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_SERVICE_DOES_NOT_EXIST):
        return MBN_SERVICE_MISSING;
    // Stopped and not startable (disabled), not started, starting failed, or stopped while the
    // program held its objects.
    case HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED):
    case HRESULT_FROM_WIN32(ERROR_SERVICE_NOT_ACTIVE):
    case HRESULT_FROM_WIN32(ERROR_SERVICE_REQUEST_TIMEOUT):
    case CO_E_SERVER_EXEC_FAILURE:
    case CO_E_SERVER_STOPPING:
    case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
    case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
    case RPC_E_DISCONNECTED:
    case RPC_E_SERVER_DIED:
    case RPC_E_SERVER_DIED_DNE:
        return MBN_SERVICE_NOT_RUNNING;
    default:
        return MBN_SERVICE_FAILING;
    }
}

MbnDevice* MbnManager::Snapshot(IMbnInterface* mbnInterface)
{
    MbnDevice* device = new (std::nothrow) MbnDevice;
    if (!device)
        return nullptr;

    // A call that fails leaves its fields empty or 0; the record is kept all the same.
    BSTR text = nullptr;
    mbnInterface->get_InterfaceID(&text);
    TakeComString(text, device->interfaceId);

    mbnInterface->GetReadyState(reinterpret_cast<MBN_READY_STATE*>(&device->readyState));

    MBN_INTERFACE_CAPS caps;
    ZeroMemory(&caps, sizeof(caps));
    if (SUCCEEDED(mbnInterface->GetInterfaceCapability(&caps)) && caps.manufacturer)
        device->manufacturer.Assign(caps.manufacturer, SysStringLen(caps.manufacturer));
    FreeCapabilityStrings(caps);

    ComRef<IMbnSignal> signal;
    if (SUCCEEDED(mbnInterface->QueryInterface(IID_IMbnSignal, signal.VoidAddress())) && signal) {
        signal->GetSignalStrength(&device->signalStrength);
        // The special readings (99 unknown, all ones default) and anything else out of range.
        if (device->signalStrength > STRONGEST_SIGNAL)
            device->signalStrength = 0;
    }
    signal.Reset();

    ComRef<IMbnRegistration> registration;
    if (SUCCEEDED(mbnInterface->QueryInterface(IID_IMbnRegistration, registration.VoidAddress())) && registration) {
        text = nullptr;
        registration->GetProviderName(&text);
        TakeComString(text, device->providerName);
        registration->GetRegisterState(reinterpret_cast<MBN_REGISTER_STATE*>(&device->registerState));
    }
    registration.Reset();

    ComRef<IMbnSubscriberInformation> subscriber;
    if (SUCCEEDED(mbnInterface->GetSubscriberInformation(subscriber.Address())) && subscriber) {
        text = nullptr;
        subscriber->get_SimIccID(&text);
        TakeComString(text, device->simIccId);
        text = nullptr;
        subscriber->get_SubscriberID(&text);
        TakeComString(text, device->subscriberId);
    }
    subscriber.Reset();

    ComRef<IMbnConnection> connection;
    if (SUCCEEDED(mbnInterface->GetConnection(connection.Address())) && connection) {
        device->connection.Reset(new (std::nothrow) MbnConnection);
        if (device->connection) {
            text = nullptr;
            connection->get_ConnectionID(&text);
            TakeComString(text, device->connection->connectionId);
        }
    }
    return device;
}

namespace {

// Advises `sink` at the connection point of `events` on `source`; `advice` keeps what it held
// when any step fails.
HRESULT AdviseEvents(IUnknown* source, REFIID events, IUnknown* sink, Advice& advice)
{
    ComRef<IConnectionPointContainer> container;
    HRESULT result = source->QueryInterface(IID_IConnectionPointContainer, container.VoidAddress());
    if (FAILED(result) || !container)
        return FAILED(result) ? result : E_NOINTERFACE;
    ComRef<IConnectionPoint> point;
    result = container->FindConnectionPoint(events, point.Address());
    if (FAILED(result) || !point)
        return FAILED(result) ? result : E_NOINTERFACE;
    return AdviseSink(point.Get(), sink, advice);
}

}  // namespace

void MbnManager::SubscribeConnectionEvents()
{
    ComRef<IMbnConnectionManager> manager(
        static_cast<IMbnConnectionManager*>(CreateComObject(CLSID_MbnConnectionManager, IID_IMbnConnectionManager)));
    if (!manager)
        return;
    // The sink's own first reference is released on leaving; the connection point keeps its own.
    ComRef<ConnectionEventSink> sink(new (std::nothrow) ConnectionEventSink(eventTarget));
    if (!sink)
        return;
    // Kept only once advised (replacing an earlier subscription), so the release never
    // unadvises a cookie that was not given.
    if (FAILED(AdviseEvents(manager.Get(), IID_IMbnConnectionEvents, static_cast<IMbnConnectionEvents*>(sink.Get()),
                            subscription)))
        return;
    if (eventTarget.window)
        SubscribeInterfaceEvents();
}

void MbnManager::SubscribeInterfaceEvents()
{
    ComRef<IMbnInterfaceManager> manager(
        static_cast<IMbnInterfaceManager*>(CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager)));
    if (!manager)
        return;
    ComRef<InterfaceEventSink> sink(new (std::nothrow) InterfaceEventSink(eventTarget));
    if (!sink)
        return;
    AdviseEvents(manager.Get(), IID_IMbnInterfaceEvents, static_cast<IMbnInterfaceEvents*>(sink.Get()),
                 interfaceSubscription);
}

void MbnManager::ReleaseSubscription()
{
    subscription.Reset();
    interfaceSubscription.Reset();
}

void MbnManager::UnsubscribeConnectionEvents()
{
    ReleaseSubscription();
    Clear();
}
