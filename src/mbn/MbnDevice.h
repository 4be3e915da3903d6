// A snapshot of one mobile broadband modem, taken by MbnManager::Refresh and never changed
// afterwards (except its profile list). Every refresh deletes the old records, so nobody may keep
// a pointer to one across a refresh.
#pragma once

#include "core/LockedList.h"
#include "mbn/MbnApi.h"
#include "mbn/MbnConnection.h"
#include "mbn/MbnProfiles.h"
#include "platform/Handles.h"
#include "text/WString.h"

class MbnDevice : public ListItem
{
public:
    MbnDevice();

    // The service's live interface for `interfaceId` (owned by the caller), or null when the
    // interface manager cannot be had or the modem is gone.
    IMbnInterface* GetInterface() const;

    WString interfaceId;
    ULONG readyState;      // MBN_READY_STATE; 6 = the SIM waits for its PIN
    ULONG registerState;   // MBN_REGISTER_STATE
    WString manufacturer;  // empty when the capabilities were not obtained
    WString providerName;  // the carrier
    WString simIccId;
    WString subscriberId;                   // the IMSI
    OwnedObject<MbnConnection> connection;  // null when the interface had no connection object
    ULONG signalStrength;                   // 0 (weakest or unknown) to 31
    MbnProfileList profiles;                // empty after a refresh; filled by the profile operations
};
