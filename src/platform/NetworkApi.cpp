#include "platform/NetworkApi.h"

int NetworkApi::Start(DWORD options)
{
    apartment.Initialize(1);
    return 1;
}

void NetworkApi::Stop() { apartment.Uninitialize(); }

namespace {
// Constant-initialised: exists before any constructor of the program runs.
NetworkApi theNetworkApi;
}  // namespace

NetworkApi& TheNetworkApi() { return theNetworkApi; }
