#include "platform/NetworkApi.h"

int NetworkApi::Start(DWORD options)
{
    apartment.Initialize(1);
    return 1;
}

void NetworkApi::Stop()
{
    apartment.Uninitialize();
}

NetworkApi& TheNetworkApi()
{
    static NetworkApi api;
    return api;
}
