// The process-wide object that the modem controller starts and stops: COM in the multithreaded
// apartment on the thread that starts it, which the modem access code runs under.
#pragma once

#include "platform/ComApartment.h"

class NetworkApi
{
public:
    constexpr NetworkApi() : apartment() {}
    NetworkApi(const NetworkApi&) = delete;
    NetworkApi& operator=(const NetworkApi&) = delete;

    // Always 1: COM may already run on the thread in another model, and the modem code then
    // reports its own failures.
    int Start(DWORD options = 0);
    // Uninitialises COM when Start initialised it.
    void Stop();
    int ComStarted() const { return apartment.IsInitialized(); }

private:
    ComApartment apartment;
};

// The one object of the process.
NetworkApi& TheNetworkApi();
