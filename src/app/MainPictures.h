// Which signal and connection-button pictures the main window shows for the modem's state.
#pragma once

#include <windows.h>

// Items of the signal image list: levels 0-5, then the no-device picture.
const int SIGNAL_LEVEL_COUNT = 6;
const int SIGNAL_ITEM_NO_DEVICE = 6;

// Items of the connection image list.
const int CONNECTION_ITEM_DISCONNECTED = 0;  // the button connects
const int CONNECTION_ITEM_CONNECTED = 1;     // the button disconnects
const int CONNECTION_ITEM_UNAVAILABLE = 2;   // no device, or the connection is being made
const int CONNECTION_ITEM_DISCONNECTING = 3;

// Level min(5, floor(S * 6 / 14)) of a signal strength S (0-31), or the no-device item.
int SignalPictureItem(int hasDevice, ULONG signalStrength);
// The picture for an activation state of the Mobile Broadband API, or for no device.
int ConnectionPictureItem(int hasDevice, ULONG activationState);
