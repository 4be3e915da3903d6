#include "sysinfo/WmiQuery.h"

#include <new>

#include "platform/ComObject.h"
#include "platform/SystemApiTable.h"

namespace {

// The WMI locator and its interface, as the WMI documentation gives them.
const CLSID CLSID_WMI_LOCATOR = {0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID IID_WMI_LOCATOR = {0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

const LONG QUERY_FLAGS = WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY;  // 0x30

// A VARIANT cleared when it goes.
class Variant
{
public:
    Variant() { VariantInit(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value); }
    VARIANT value;
};

}  // namespace

WmiResult::WmiResult(IWbemClassObject* adopted, IWbemServices* owner) : next(nullptr), object(adopted)
{
    if (owner)
        owner->AddRef();
    services.Reset(owner);
}

int WmiResult::GetProperty(const wchar_t* name, WString& text, long* number, unsigned arrayIndex) const
{
    if (!object || !name)
        return 0;
    Variant property;
    if (FAILED(object->Get(name, 0, &property.value, nullptr, nullptr)))
        return 0;
    const VARIANT& v = property.value;
    switch (v.vt) {
    case VT_BSTR:
        if (v.bstrVal)
            text.Assign(v.bstrVal, SysStringLen(v.bstrVal));
        else
            text.Assign(L"", 0);
        return 1;
    case VT_I4:
        if (number)
            *number = v.lVal;
        text.Format(L"%d", static_cast<int>(v.lVal));
        return 1;
    case VT_BOOL:
        if (number)
            *number = v.boolVal ? 1 : 0;
        text.Assign(v.boolVal ? L"TRUE" : L"FALSE");
        return 1;
    case VT_ARRAY | VT_BSTR: {
        LONG lower = 0, upper = -1;
        if (!v.parray || FAILED(SafeArrayGetLBound(v.parray, 1, &lower)) ||
            FAILED(SafeArrayGetUBound(v.parray, 1, &upper)))
            return 0;
        LONG index = lower + static_cast<LONG>(arrayIndex);
        if (index < lower || index > upper)
            return 0;
        BSTR element = nullptr;
        if (FAILED(SafeArrayGetElement(v.parray, &index, &element)))
            return 0;
        if (element)
            text.Assign(element, SysStringLen(element));
        else
            text.Assign(L"", 0);
        SysFreeString(element);
        return 1;
    }
    default:
        return 0;
    }
}

WmiQuery::WmiQuery() : results(nullptr) {}

int WmiQuery::Connect(const wchar_t* wmiNamespace)
{
    if (!apartment.Initialize(1))
        return 0;
    HRESULT security = SystemApi().CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (FAILED(security) && security != RPC_E_TOO_LATE)
        return 0;
    ComRef<IWbemLocator> locator(static_cast<IWbemLocator*>(CreateComObject(CLSID_WMI_LOCATOR, IID_WMI_LOCATOR)));
    if (!locator)
        return 0;
    ComString path(SysAllocString(wmiNamespace ? wmiNamespace : L""));
    if (FAILED(locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Address())) ||
        !services)
        return 0;
    if (FAILED(SystemApi().CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                             RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)))
        return 0;
    return 1;
}

int WmiQuery::ExecQuery(const wchar_t* query, DWORD timeoutMs)
{
    ClearResults();
    if (!services || !query)
        return 0;
    ComString language(SysAllocString(L"WQL"));
    ComString text(SysAllocString(query));
    ComRef<IEnumWbemClassObject> enumerator;
    if (FAILED(services->ExecQuery(language, text, QUERY_FLAGS, nullptr, enumerator.Address())) || !enumerator)
        return 0;
    WmiResult** tail = &results;
    DWORD started = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - started;
        if (spent >= timeoutMs)
            break;
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        // What is left of the time, never an endless wait: WBEM_S_TIMEDOUT ends the loop.
        HRESULT status = enumerator->Next(static_cast<long>(timeoutMs - spent), 1, &object, &returned);
        if (FAILED(status) || returned == 0 || !object)
            break;
        WmiResult* result = new (std::nothrow) WmiResult(object, services.Get());
        if (!result) {
            object->Release();
            break;
        }
        *tail = result;
        tail = &result->next;
    }
    return 1;
}

void WmiQuery::ClearResults()
{
    while (results) {
        WmiResult* next = results->next;
        delete results;
        results = next;
    }
}

void WmiQuery::Disconnect()
{
    ClearResults();
    services.Reset();
    apartment.Uninitialize();
}
