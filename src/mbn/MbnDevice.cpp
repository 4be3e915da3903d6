/*
 * Starts a record with zero states and no connection, and finds the modem's live interface again
 * from its stored id through an interface manager created for that one lookup.
 */
#include "mbn/MbnDevice.h"

#include "platform/ComObject.h"
#include "platform/Handles.h"

MbnDevice::MbnDevice() : readyState(0), registerState(0), connection(), signalStrength(0) {}

IMbnInterface* MbnDevice::GetInterface() const
{
    ComRef<IMbnInterfaceManager> manager(
        static_cast<IMbnInterfaceManager*>(CreateComObject(CLSID_MbnInterfaceManager, IID_IMbnInterfaceManager)));
    if (!manager)
        return nullptr;
    IMbnInterface* mbnInterface = nullptr;
    if (FAILED(manager->GetInterface(interfaceId, &mbnInterface)))
        return nullptr;
    return mbnInterface;
}
