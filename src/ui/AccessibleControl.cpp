#include "ui/AccessibleControl.h"

#include <oleacc.h>

#include <new>

#include "platform/DynamicLibrary.h"

namespace {

// Written out here: not every tool set's import libraries carry these.
const IID ACCESSIBLE_IID = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const IID DISPATCH_IID = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID UNKNOWN_IID = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID OLE_WINDOW_IID = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID ENUM_VARIANT_IID = {0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

const LONG CLIENT_OBJECT = OBJID_CLIENT;
// How long an object handed out waits for the control's thread to give its facts.
const UINT FACTS_TIMEOUT_MS = 2000;

typedef HRESULT(WINAPI* CreateStdAccessibleObjectFunction)(HWND, LONG, REFIID, void**);
typedef LRESULT(WINAPI* LresultFromObjectFunction)(REFIID, WPARAM, LPUNKNOWN);

// oleacc, bound when a first client asks: most runs never have one.
struct AccessibilityApi
{
    DynamicLibrary library;
    CreateStdAccessibleObjectFunction createStandard;
    LresultFromObjectFunction lresultFromObject;
    int tried;
};

AccessibilityApi& Api()
{
    static AccessibilityApi api = {{}, nullptr, nullptr, 0};
    if (!api.tried) {
        api.tried = 1;
        if (api.library.Load(L"oleacc.dll")) {
            api.createStandard = api.library.GetFunction<CreateStdAccessibleObjectFunction>(
                "CreateStdAccessibleObject");
            api.lresultFromObject = api.library.GetFunction<LresultFromObjectFunction>("LresultFromObject");
        }
    }
    return api;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_EMPTY || (child.vt == VT_I4 && child.lVal == CHILDID_SELF); }

BSTR CopyText(const WString& text) { return SysAllocStringLen(text, static_cast<UINT>(text.Length())); }

// The system's object of the control with the program's name, role, state and value. It may
// outlive the control and be called on any thread: it asks the control's own thread for the facts
// each time, and is only the system's object once the control no longer answers.
class AccessibleProxy final : public IAccessible
{
public:
    AccessibleProxy(HWND control, IAccessible* standard) : references(1), window(control), inner(standard) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, UNKNOWN_IID) || IsEqualIID(iid, DISPATCH_IID) || IsEqualIID(iid, ACCESSIBLE_IID)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The window behind the object and the walk over children are the system's.
        if (IsEqualIID(iid, OLE_WINDOW_IID) || IsEqualIID(iid, ENUM_VARIANT_IID))
            return inner->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = InterlockedDecrement(&references);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: the system's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return inner->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return inner->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        return inner->Invoke(id, iid, locale, flags, parameters, result, exception, argumentError);
    }

    // IAccessible: what the program says, the rest the system's.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return inner->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return inner->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return inner->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        AccessibleFacts facts;
        if (!name || !IsSelf(child) || !Facts(facts) || !facts.hasName)
            return inner->get_accName(child, name);
        *name = nullptr;
        if (facts.name.IsEmpty())
            return S_FALSE;
        *name = CopyText(facts.name);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        AccessibleFacts facts;
        if (!value || !IsSelf(child) || !Facts(facts) || !facts.hasValue)
            return inner->get_accValue(child, value);
        *value = nullptr;
        if (facts.value.IsEmpty())
            return S_FALSE;
        *value = CopyText(facts.value);
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return inner->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        AccessibleFacts facts;
        if (!role || !IsSelf(child) || !Facts(facts) || !facts.role)
            return inner->get_accRole(child, role);
        VariantInit(role);
        role->vt = VT_I4;
        role->lVal = facts.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!state)
            return E_POINTER;
        HRESULT status = inner->get_accState(child, state);
        AccessibleFacts facts;
        if (!IsSelf(child) || !Facts(facts))
            return status;
        DWORD bits = SUCCEEDED(status) && state->vt == VT_I4 ? static_cast<DWORD>(state->lVal) : 0;
        VariantClear(state);
        bits = (bits | facts.statesAdded) & ~facts.statesRemoved;
        if (!IsWindowEnabled(window))
            bits |= STATE_SYSTEM_UNAVAILABLE;
        state->vt = VT_I4;
        state->lVal = static_cast<LONG>(bits);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return inner->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return inner->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return inner->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return inner->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        return inner->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return inner->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return inner->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return inner->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return inner->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return inner->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return inner->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return inner->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return inner->put_accValue(child, value);
    }

private:
    ~AccessibleProxy() { inner->Release(); }

    // The facts from the control's thread; false once the control is gone or no longer answers.
    bool Facts(AccessibleFacts& facts) const
    {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, AccessibleControl::FactsMessage(), 0, reinterpret_cast<LPARAM>(&facts),
                                 SMTO_BLOCK | SMTO_ABORTIFHUNG, FACTS_TIMEOUT_MS, &answer))
            return false;
        return answer == 1;
    }

    LONG references;
    HWND window;
    IAccessible* inner;
};

}  // namespace

AccessibleFacts::AccessibleFacts() : role(0), hasName(0), hasValue(0), statesAdded(0), statesRemoved(0)
{
    name.Assign(L"");
    value.Assign(L"");
}

AccessibleControl::AccessibleControl() : describer(nullptr), context(nullptr), window(nullptr), lastState(0) {}

AccessibleControl::~AccessibleControl() { Detach(); }

UINT AccessibleControl::FactsMessage()
{
    static UINT message = RegisterWindowMessageW(L"VeromarkNetwork.Corvina.AccessibleFacts");
    return message;
}

int AccessibleControl::Attach(HWND control, AccessibleDescriber newDescriber, void* newContext)
{
    if (!control || subclass.IsInstalled())
        return 0;
    FactsMessage();
    describer = newDescriber;
    context = newContext;
    window = control;
    if (!subclass.Install(control, &AccessibleControl::Callback, this)) {
        window = nullptr;
        return 0;
    }
    AccessibleFacts facts;
    Describe(facts);
    lastName = facts.name;
    lastValue = facts.value;
    lastState = CurrentState(facts);
    return 1;
}

void AccessibleControl::Detach()
{
    subclass.Remove();
    window = nullptr;
}

void AccessibleControl::Describe(AccessibleFacts& facts) const
{
    if (describer && window)
        describer(window, facts, context);
}

DWORD AccessibleControl::CurrentState(const AccessibleFacts& facts) const
{
    DWORD bits = facts.statesAdded & ~facts.statesRemoved;
    if (window && !IsWindowEnabled(window))
        bits |= STATE_SYSTEM_UNAVAILABLE;
    return bits;
}

void AccessibleControl::Changed()
{
    if (!subclass.IsInstalled())
        return;
    AccessibleFacts facts;
    Describe(facts);
    DWORD state = CurrentState(facts);
    if (wcscmp(facts.name, lastName) != 0)
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    if (wcscmp(facts.value, lastValue) != 0)
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    if (state != lastState)
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    lastName = facts.name;
    lastValue = facts.value;
    lastState = state;
}

int AccessibleControl::Callback(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self)
{
    return static_cast<AccessibleControl*>(self)->Handle(message, wParam, lParam, result);
}

int AccessibleControl::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == FactsMessage() && lParam) {
        Describe(*reinterpret_cast<AccessibleFacts*>(lParam));
        *result = 1;
        return 1;
    }
    // Only the client object is the program's; the window's frame and the rest stay the system's.
    if (message != WM_GETOBJECT || static_cast<LONG>(lParam) != CLIENT_OBJECT)
        return 0;
    AccessibilityApi& api = Api();
    if (!api.createStandard || !api.lresultFromObject)
        return 0;
    IAccessible* standard = nullptr;
    if (FAILED(api.createStandard(window, OBJID_CLIENT, ACCESSIBLE_IID, reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    AccessibleProxy* proxy = new (std::nothrow) AccessibleProxy(window, standard);
    if (!proxy) {
        standard->Release();
        return 0;
    }
    *result = api.lresultFromObject(ACCESSIBLE_IID, wParam, static_cast<IAccessible*>(proxy));
    proxy->Release();
    return 1;
}

void DescribeLink(HWND control, AccessibleFacts& facts, void*)
{
    facts.role = ROLE_SYSTEM_LINK;
    facts.hasName = 1;
    ReadWindowText(control, facts.name);
    facts.statesAdded |= STATE_SYSTEM_LINKED;
}

void ReadWindowText(HWND control, WString& text)
{
    text.Assign(L"");
    int length = GetWindowTextLengthW(control);
    if (length <= 0)
        return;
    WString buffer(static_cast<unsigned>(length + 1));
    GetWindowTextW(control, buffer.Text(), length + 1);
    buffer.UpdateLength();
    text = buffer;
}
