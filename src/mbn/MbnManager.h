// The program's view of the Mobile Broadband service: the list of modems, rebuilt from nothing on
// every refresh, and the process's one subscription to the connection events.
#pragma once

#include "core/LockedList.h"
#include "mbn/MbnApi.h"
#include "mbn/MbnDevice.h"
#include "mbn/MbnEventSinks.h"
#include "platform/Handles.h"

class MbnManager
{
public:
    MbnManager();
    MbnManager(const MbnManager&) = delete;
    MbnManager& operator=(const MbnManager&) = delete;
    virtual ~MbnManager();

    // Deletes every record, then makes one per interface the service reports, in its order. 1 when
    // the service's interface array was obtained and walked (also when empty); 0 when the
    // interface manager, the array or its bounds could not be had, with the list empty.
    int Refresh();
    // Deletes every record.
    void Clear();
    // How the last Refresh reached the service: S_OK when it read the interface list, else the
    // failure of making the interface manager or of asking it for the list (S_OK before any).
    HRESULT LastRefreshStatus() const { return lastRefreshStatus; }
    // Registers a connection event sink with the connection manager; on failure nothing is kept.
    // The sink posts the events to the target set before (none: it ignores them). With a target,
    // an interface event sink is registered with the interface manager too, for the modems'
    // ready-state changes; without that one the connection events still come.
    void SubscribeConnectionEvents();
    void SetConnectionEventTarget(const ConnectionEventTarget& target) { eventTarget = target; }
    // Unadvises and releases the connection points there are, then Clear().
    void UnsubscribeConnectionEvents();
    int IsSubscribed() const { return subscription ? 1 : 0; }
    int IsSubscribedToInterfaceEvents() const { return interfaceSubscription ? 1 : 0; }

    MbnDevice* FirstDevice() const { return devices.First(); }
    MbnDevice* NextDevice(const MbnDevice* device) const { return devices.Next(device); }
    unsigned DeviceCount() const { return devices.Count(); }

private:
    // A record of the interface's values at this moment; null when it cannot be allocated.
    static MbnDevice* Snapshot(IMbnInterface* mbnInterface);
    void ReleaseSubscription();
    void SubscribeInterfaceEvents();

    ConnectionEventTarget eventTarget;
    Advice subscription;           // the connection point and the cookie of the connection events
    Advice interfaceSubscription;  // the same of the modems' interface events
    LockedListOf<MbnDevice> devices;
    HRESULT lastRefreshStatus;
};

// What a refresh's status says of the service.
enum MbnServiceState
{
    MBN_SERVICE_ANSWERS = 0,      // it gave its list of modems
    MBN_SERVICE_NOT_RUNNING = 1,  // stopped, disabled or gone away between two calls
    MBN_SERVICE_MISSING = 2,      // not installed: its classes are not registered
    MBN_SERVICE_FAILING = 3,      // there, but it failed the request otherwise
};
MbnServiceState ClassifyServiceStatus(HRESULT status);
