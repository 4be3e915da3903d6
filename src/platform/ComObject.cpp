#include "platform/ComObject.h"

void* CreateComObject(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object)))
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
