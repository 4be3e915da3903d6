#include "platform/ComApartment.h"

#include "platform/DynamicLibrary.h"

namespace {
typedef HRESULT(WINAPI* CoInitializeExFunction)(void*, DWORD);
}

HRESULT InitializeCom(DWORD coinitFlags)
{
    HRESULT result = E_FAIL;
    bool done = false;
    {
        DynamicLibrary ole;
        if (ole.Load(L"ole32.dll")) {
            CoInitializeExFunction initializeEx = ole.GetFunction<CoInitializeExFunction>("CoInitializeEx");
            if (initializeEx) {
                result = initializeEx(nullptr, coinitFlags | COINIT_DISABLE_OLE1DDE);
                done = SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
            }
        }
    }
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
