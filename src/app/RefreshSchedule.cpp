#include "app/RefreshSchedule.h"

#include <dbt.h>

#include "mbn/MbnApi.h"

void ArmRefreshTimer(HWND window, UINT periodMs) { SetTimer(window, REFRESH_TIMER_ID, periodMs, nullptr); }

int IsConnectionChanging(ULONG activationState)
{
    return activationState == MBN_ACTIVATION_STATE_ACTIVATING || activationState == MBN_ACTIVATION_STATE_DEACTIVATING
               ? 1
               : 0;
}

UINT RefreshPeriod(int connectionChanging)
{
    return connectionChanging ? REFRESH_PERIOD_CHANGING_MS : REFRESH_PERIOD_MS;
}

DeviceChangeAction ActionForDeviceChange(WPARAM event, LPARAM data)
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return DEVICE_CHANGE_IGNORED;
    const DEV_BROADCAST_HDR* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header || header->dbch_devicetype != DBT_DEVTYP_PORT)
        return DEVICE_CHANGE_IGNORED;
    return event == DBT_DEVICEARRIVAL ? DEVICE_CHANGE_REFRESH_SOON : DEVICE_CHANGE_REFRESH_NOW;
}
