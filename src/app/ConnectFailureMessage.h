// The words of the one message that tells the user why a connect failed.
#pragma once

#include "app/ModemController.h"
#include "text/WString.h"
#include "resource.h"

class StringLoader;

// The reason from the string table, then, on a line of its own, the system's text for the
// service's answer when the system has one.
void FormatConnectFailure(const ConnectFailure& failure, StringLoader& strings, WString& text);

// The system's message for `status`, without its trailing line break; 0 (and `text` empty) when
// the system has none.
int SystemErrorText(HRESULT status, WString& text);
