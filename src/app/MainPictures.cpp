#include "app/MainPictures.h"

#include "mbn/MbnApi.h"

int SignalPictureItem(int hasDevice, ULONG signalStrength)
{
    if (!hasDevice)
        return SIGNAL_ITEM_NO_DEVICE;
    // 64-bit, so that an out-of-range reading cannot wrap around to a weak level.
    ULONGLONG level = static_cast<ULONGLONG>(signalStrength) * 6 / 14;
    return level >= SIGNAL_LEVEL_COUNT - 1 ? SIGNAL_LEVEL_COUNT - 1 : static_cast<int>(level);
}

int ConnectionPictureItem(int hasDevice, ULONG activationState)
{
    if (!hasDevice)
        return CONNECTION_ITEM_UNAVAILABLE;
    switch (activationState) {
    case MBN_ACTIVATION_STATE_ACTIVATED:
        return CONNECTION_ITEM_CONNECTED;
    case MBN_ACTIVATION_STATE_DEACTIVATED:
        return CONNECTION_ITEM_DISCONNECTED;
    case MBN_ACTIVATION_STATE_DEACTIVATING:
        return CONNECTION_ITEM_DISCONNECTING;
    default:
        return CONNECTION_ITEM_UNAVAILABLE;
    }
}
