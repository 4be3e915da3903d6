#include "platform/ComObject.h"

void* CreateComObject(REFCLSID clsid, REFIID iid, HRESULT* status)
{
    void* object = nullptr;
    HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object);
    if (SUCCEEDED(result) && !object)
        result = E_NOINTERFACE;
    if (status)
        *status = result;
    if (FAILED(result))
        return nullptr;
    return object;
}

void TakeComString(BSTR text, WString& out)
{
    if (text)
        out.Assign(text, SysStringLen(text));
    else
        out.Assign(L"", 0);
    SysFreeString(text);
}
