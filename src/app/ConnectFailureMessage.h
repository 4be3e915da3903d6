// The words of the one message that tells the user why a connect failed.
#pragma once

#include "app/ModemController.h"
#include "text/WString.h"

class StringLoader;

// String table entries of the failure messages, and of the SIM states the Status page shows.
const UINT STRING_CONNECT_NO_SERVICE = 54;
const UINT STRING_CONNECT_NO_PROFILES = 55;
const UINT STRING_CONNECT_OWN_PROFILE_MISSING = 56;  // takes the profile name
const UINT STRING_CONNECT_MODEM_PROFILE_MISSING = 57;
const UINT STRING_CONNECT_REFUSED = 58;
const UINT STRING_CONNECT_NOT_CONNECTED = 59;

// The reason from the string table, then, on a line of its own, the system's text for the
// service's answer when the system has one.
void FormatConnectFailure(const ConnectFailure& failure, StringLoader& strings, WString& text);

// The system's message for `status`, without its trailing line break; 0 (and `text` empty) when
// the system has none.
int SystemErrorText(HRESULT status, WString& text);
