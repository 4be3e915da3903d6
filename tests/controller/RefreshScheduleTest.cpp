// When the main window refreshes: the timer period after a refresh and what a device change
// notification asks for.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include "app/RefreshSchedule.h"

namespace {

TEST(RefreshSchedule, PeriodFollowsTheConnectionState)
{
    struct Row
    {
        ULONG state;
        UINT period;
    } rows[] = {{0, 60000}, {1, 60000}, {2, 1000}, {3, 60000}, {4, 1000}, {5, 60000}, {0xFFFFFFFF, 60000}};
    for (const Row& row : rows)
        EXPECT_EQ(row.period, RefreshPeriod(IsConnectionChanging(row.state))) << "state " << row.state;
}

TEST(RefreshSchedule, OnlyPortArrivalAndRemovalReschedule)
{
    struct Row
    {
        WPARAM event;
        DWORD deviceType;
        DeviceChangeAction action;
    } rows[] = {
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, DEVICE_CHANGE_REFRESH_SOON},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, DEVICE_CHANGE_REFRESH_NOW},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, DEVICE_CHANGE_IGNORED},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, DEVICE_CHANGE_IGNORED},
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_HANDLE, DEVICE_CHANGE_IGNORED},
        {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_PORT, DEVICE_CHANGE_IGNORED},
        {DBT_DEVICEREMOVEPENDING, DBT_DEVTYP_PORT, DEVICE_CHANGE_IGNORED},
    };
    for (const Row& row : rows) {
        DEV_BROADCAST_HDR header = {};
        header.dbch_size = sizeof(header);
        header.dbch_devicetype = row.deviceType;
        EXPECT_EQ(row.action, ActionForDeviceChange(row.event, reinterpret_cast<LPARAM>(&header)))
            << "event 0x" << std::hex << row.event << " type " << row.deviceType;
    }
}

TEST(RefreshSchedule, NotificationWithoutHeaderChangesNothing)
{
    EXPECT_EQ(DEVICE_CHANGE_IGNORED, ActionForDeviceChange(DBT_DEVICEARRIVAL, 0));
    EXPECT_EQ(DEVICE_CHANGE_IGNORED, ActionForDeviceChange(DBT_DEVICEREMOVECOMPLETE, 0));
    EXPECT_EQ(DEVICE_CHANGE_IGNORED, ActionForDeviceChange(DBT_DEVNODES_CHANGED, 0));
}

}  // namespace
