#include "platform/ComApartment.h"

#include "platform/SystemApiTable.h"

HRESULT InitializeCom(DWORD coinitFlags)
{
    // Without CoInitializeEx the table answers E_FAIL, and COM starts the older way.
    HRESULT result = SystemApi().CoInitializeEx(nullptr, coinitFlags | COINIT_DISABLE_OLE1DDE);
    bool done = SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
    if (!done)
        result = CoInitialize(nullptr);
    return result;
}

int ComApartment::Initialize(int multithreaded)
{
    if (initialized)
        return 0;
    HRESULT result = InitializeCom(multithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
    if (FAILED(result))
        return 0;
    initialized = 1;
    return 1;
}

void ComApartment::Uninitialize()
{
    if (!initialized)
        return;
    CoUninitialize();
    initialized = 0;
}
