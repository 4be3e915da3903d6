// The data connection of one modem. It keeps only the connection's identifier and finds the
// service's connection object again for every operation, so no COM reference outlives a call.
#pragma once

#include "mbn/MbnApi.h"
#include "text/WString.h"

class MbnConnection
{
public:
    MbnConnection() {}
    MbnConnection(const MbnConnection&) = delete;
    MbnConnection& operator=(const MbnConnection&) = delete;

    // The service's connection object (owned by the caller), or null when the connection manager
    // or the connection cannot be had.
    IMbnConnection* GetConnection() const;
    // Asks the service to connect with the named stored profile; 1 when the request was accepted,
    // with its id in `requestId` when given. The completion is not awaited. On 0, `refusal` (when
    // given) holds the service's answer, or S_OK when the connection could not be had at all.
    int Connect(const wchar_t* profileName, ULONG* requestId = nullptr, HRESULT* refusal = nullptr) const;
    // Asks the service to disconnect; 1 when the request was accepted.
    int Disconnect() const;
    // The activation state, written straight into `stateOut`, and the profile in use when the
    // caller passes `profileNameOut`. 1 when the service answered; 0 with nothing written when
    // the connection cannot be resolved.
    int GetState(ULONG* stateOut, WString* profileNameOut) const;

    WString connectionId;  // empty when the service gave none
};
