// The objects of the stand-in service. Every call reads the scenario file afresh, so a test may
// change it while the program runs; state changes are written back to it.
#include "Objects.h"

#include "ProfileSchema.h"
#include "Scenario.h"
#include "Service.h"
#include "Xml.h"

#include <dbt.h>

#include <new>
#include <string>
#include <vector>

namespace {

struct Counted
{
    Counted() : refs(1) { service::ObjectCreated(); }
    virtual ~Counted() { service::ObjectDestroyed(); }
    LONG refs;
};

#define SIM_UNKNOWN                                                                                                    \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override                                          \
    {                                                                                                                  \
        if (!out)                                                                                                      \
            return E_POINTER;                                                                                          \
        *out = Find(iid);                                                                                              \
        if (!*out)                                                                                                     \
            return E_NOINTERFACE;                                                                                      \
        AddRef();                                                                                                      \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }                                  \
    ULONG STDMETHODCALLTYPE Release() override                                                                         \
    {                                                                                                                  \
        LONG n = InterlockedDecrement(&refs);                                                                          \
        if (n == 0)                                                                                                    \
            delete this;                                                                                               \
        return n;                                                                                                      \
    }

BSTR Bstr(const std::wstring& text) { return SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size())); }

HRESULT NotFound() { return HRESULT_FROM_WIN32(ERROR_NOT_FOUND); }
HRESULT InvalidState() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }

// Finds the modem of an interface and applies failure injection for the call.
bool Lookup(const std::wstring& interfaceId, const wchar_t* call, std::wstring& modem, HRESULT& result)
{
    if (!scenario::FindModem(interfaceId, modem)) {
        result = NotFound();
        return false;
    }
    HRESULT injected = S_OK;
    if (scenario::Injected(modem, call, injected) && FAILED(injected)) {
        result = injected;
        return false;
    }
    return true;
}

bool InjectedGlobal(const wchar_t* call, HRESULT& result)
{
    HRESULT injected = S_OK;
    if (scenario::Injected(std::wstring(), call, injected) && FAILED(injected)) {
        result = injected;
        return true;
    }
    return false;
}

SAFEARRAY* UnknownArray(const std::vector<IUnknown*>& items)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(items.size()));
    if (!array)
        return nullptr;
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i)
        SafeArrayPutElement(array, &i, items[i]);  // the array takes its own reference
    return array;
}

void ReleaseAll(std::vector<IUnknown*>& items)
{
    for (IUnknown* item : items)
        item->Release();
    items.clear();
}

// A profile document the store accepts: well formed and valid under the profile schema v1.
HRESULT CheckProfile(const std::wstring& xml, std::wstring* name, std::wstring* subscriber)
{
    XmlNode root;
    if (!ParseXml(xml, root) || !IsValidProfile(root))
        return E_INVALIDARG;
    if (name)
        *name = root.Child(L"Name")->text;
    if (subscriber)
        *subscriber = root.Child(L"SubscriberID")->text;
    return S_OK;
}

std::wstring ProfileName(const std::wstring& xml, std::wstring* subscriber = nullptr)
{
    XmlNode root;
    if (!ParseXml(xml, root))
        return std::wstring();
    const XmlNode* name = root.Child(L"Name");
    const XmlNode* id = root.Child(L"SubscriberID");
    if (subscriber)
        *subscriber = id ? id->text : std::wstring();
    return name ? name->text : std::wstring();
}

// ---------------------------------------------------------------------------------------------
// Connection state: kept in the modem's section; a transition due in the past is applied by
// whoever reads it first (the service thread or a later call, possibly in another process).

long ActivationState(const std::wstring& modem)
{
    long state = scenario::ReadInt(modem, L"ActivationState", MBN_ACTIVATION_STATE_DEACTIVATED);
    if (state == MBN_ACTIVATION_STATE_ACTIVATING || state == MBN_ACTIVATION_STATE_DEACTIVATING) {
        LONGLONG due = _wcstoi64(scenario::Read(modem, L"ActivationDue", L"0").c_str(), nullptr, 10);
        if (due > 0 && scenario::NowMs() >= due) {
            state = scenario::ReadInt(modem, L"ActivationTarget", MBN_ACTIVATION_STATE_DEACTIVATED);
            scenario::WriteInt(modem, L"ActivationState", state);
            scenario::Write(modem, L"ActivationDue", L"0");
            if (state != MBN_ACTIVATION_STATE_ACTIVATED)
                scenario::Write(modem, L"ConnectedProfile", L"");
        }
    }
    return state;
}

void StartTransition(const std::wstring& modem, long now, long target, ULONG request, long delayMs)
{
    scenario::WriteInt(modem, L"ActivationState", now);
    scenario::WriteInt(modem, L"ActivationTarget", target);
    scenario::WriteInt(modem, L"ActivationRequest", static_cast<long>(request));
    scenario::Write(modem, L"ActivationDue", delayMs < 0 ? L"0" : std::to_wstring(scenario::NowMs() + delayMs));
}

IMbnConnection* NewConnection(const std::wstring& interfaceId);
IMbnPin* NewPin(const std::wstring& interfaceId);
IUnknown* NewInterface(const std::wstring& interfaceId);

void FinishTransition(const std::wstring& interfaceId, ULONG request, bool connect)
{
    std::wstring modem;
    if (!scenario::FindModem(interfaceId, modem))
        return;
    long state = scenario::ReadInt(modem, L"ActivationState", MBN_ACTIVATION_STATE_DEACTIVATED);
    if (static_cast<ULONG>(scenario::ReadInt(modem, L"ActivationRequest", 0)) == request &&
        (state == MBN_ACTIVATION_STATE_ACTIVATING || state == MBN_ACTIVATION_STATE_DEACTIVATING)) {
        state = scenario::ReadInt(modem, L"ActivationTarget", MBN_ACTIVATION_STATE_DEACTIVATED);
        scenario::WriteInt(modem, L"ActivationState", state);
        scenario::Write(modem, L"ActivationDue", L"0");
        if (state != MBN_ACTIVATION_STATE_ACTIVATED)
            scenario::Write(modem, L"ConnectedProfile", L"");
    }
    long wanted = connect ? MBN_ACTIVATION_STATE_ACTIVATED : MBN_ACTIVATION_STATE_DEACTIVATED;
    HRESULT status = state == wanted ? S_OK
                                     : scenario::ParseResult(scenario::Read(modem, L"ConnectFailStatus", L""), E_FAIL);
    IMbnConnection* connection = NewConnection(interfaceId);
    if (!connection)
        return;
    service::ForEachSink(service::CONNECTION_EVENTS, [&](IUnknown* sink) {
        IMbnConnectionEvents* events = static_cast<IMbnConnectionEvents*>(sink);
        if (connect)
            events->OnConnectComplete(connection, request, status);
        else
            events->OnDisconnectComplete(connection, request, status);
        events->OnConnectStateChange(connection);
    });
    connection->Release();
}

// ---------------------------------------------------------------------------------------------
// PIN requests complete on the service thread after the scenario's delay. The SIM counts wrong
// PINs down to a block that only its PUK lifts, and wrong PUKs down to a SIM that is dead for good.

enum PinRequest
{
    PIN_ENABLE,
    PIN_DISABLE,
    PIN_ENTER,
    PIN_UNBLOCK
};

const long PIN_ATTEMPTS = 3;
const long PUK_ATTEMPTS = 10;
const size_t PUK_LENGTH = 8;
// The service's statuses for a SIM that wants its PUK and for a dead one (E_MBN_PIN_REQUIRED,
// E_MBN_BAD_SIM), which the program's declarations do not carry.
const HRESULT PIN_REQUIRED = static_cast<HRESULT>(0x80548210);
const HRESULT BAD_SIM = static_cast<HRESULT>(0x80548202);

const wchar_t* PinRequestName(PinRequest kind)
{
    switch (kind) {
    case PIN_ENABLE:
        return L"Enable";
    case PIN_DISABLE:
        return L"Disable";
    case PIN_ENTER:
        return L"Enter";
    case PIN_UNBLOCK:
        break;
    }
    return L"Unblock";
}

bool AllDigits(const std::wstring& text)
{
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// The service refuses a PIN outside the modem's lengths or not numeric (its PIN format) itself.
bool FollowsPinRules(const std::wstring& modem, const std::wstring& pin)
{
    return pin.size() >= static_cast<size_t>(scenario::ReadInt(modem, L"PinLengthMin", 4)) &&
           pin.size() <= static_cast<size_t>(scenario::ReadInt(modem, L"PinLengthMax", 8)) && AllDigits(pin);
}

struct SimState
{
    long ready;
    long pinAttempts;
    long pukAttempts;

    bool Dead() const { return pukAttempts <= 0; }
    bool Blocked() const { return !Dead() && (ready == MBN_READY_STATE_DEVICE_BLOCKED || pinAttempts <= 0); }
};

SimState ReadSim(const std::wstring& modem)
{
    SimState sim;
    sim.ready = scenario::ReadInt(modem, L"ReadyState", MBN_READY_STATE_INITIALIZED);
    sim.pinAttempts = scenario::ReadInt(modem, L"PinAttempts", PIN_ATTEMPTS);
    sim.pukAttempts = scenario::ReadInt(modem, L"PukAttempts", PUK_ATTEMPTS);
    return sim;
}

// What the SIM wants next; a PIN just refused leaves it asking for the PIN whatever its ready state.
MBN_PIN_INFO PinInfoOf(const std::wstring& modem, const SimState& sim, bool pinRefused)
{
    MBN_PIN_INFO info;
    info.pinType = MBN_PIN_TYPE_PIN1;
    if (sim.Dead() || sim.Blocked()) {
        info.pinState = MBN_PIN_STATE_UNBLOCK;
        info.attemptsRemaining = static_cast<ULONG>(sim.Dead() ? 0 : sim.pukAttempts);
    } else {
        info.pinState = sim.ready == MBN_READY_STATE_DEVICE_LOCKED || pinRefused ? MBN_PIN_STATE_ENTER
                                                                                 : MBN_PIN_STATE_NONE;
        info.attemptsRemaining = static_cast<ULONG>(sim.pinAttempts);
    }
    if (scenario::ReadInt(modem, L"PinAttemptsUnknown", 0) != 0)
        info.attemptsRemaining = MBN_ATTEMPTS_REMAINING_UNKNOWN;
    return info;
}

HRESULT CheckPin(const std::wstring& modem, SimState& sim, PinRequest kind, const std::wstring& pin, HRESULT failStatus)
{
    if (pin != scenario::Read(modem, L"Pin", L"1234")) {
        --sim.pinAttempts;
        scenario::WriteInt(modem, L"PinAttempts", sim.pinAttempts);
        if (sim.pinAttempts <= 0) {
            sim.ready = MBN_READY_STATE_DEVICE_BLOCKED;
            scenario::WriteInt(modem, L"ReadyState", sim.ready);
        }
        return failStatus;
    }
    if (kind == PIN_ENABLE)
        scenario::WriteInt(modem, L"PinMode", MBN_PIN_MODE_ENABLED);
    else if (kind == PIN_DISABLE)
        scenario::WriteInt(modem, L"PinMode", MBN_PIN_MODE_DISABLED);
    else if (sim.ready == MBN_READY_STATE_DEVICE_LOCKED) {
        sim.ready = MBN_READY_STATE_INITIALIZED;
        scenario::WriteInt(modem, L"ReadyState", sim.ready);
    }
    sim.pinAttempts = PIN_ATTEMPTS;
    scenario::WriteInt(modem, L"PinAttempts", sim.pinAttempts);
    return S_OK;
}

HRESULT CheckPuk(const std::wstring& modem, SimState& sim, const std::wstring& puk, const std::wstring& newPin,
                 HRESULT failStatus)
{
    if (!sim.Blocked())
        return E_FAIL;  // nothing to unblock
    if (puk != scenario::Read(modem, L"Puk", L"12345678")) {
        --sim.pukAttempts;
        scenario::WriteInt(modem, L"PukAttempts", sim.pukAttempts);
        if (sim.Dead()) {
            sim.ready = MBN_READY_STATE_BAD_SIM;
            scenario::WriteInt(modem, L"ReadyState", sim.ready);
        }
        return failStatus;
    }
    // The new PIN was just given with the PUK: the SIM is ready at once.
    scenario::Write(modem, L"Pin", newPin);
    sim.pinAttempts = PIN_ATTEMPTS;
    sim.pukAttempts = PUK_ATTEMPTS;
    sim.ready = MBN_READY_STATE_INITIALIZED;
    scenario::WriteInt(modem, L"PinAttempts", sim.pinAttempts);
    scenario::WriteInt(modem, L"PukAttempts", sim.pukAttempts);
    scenario::WriteInt(modem, L"ReadyState", sim.ready);
    return S_OK;
}

// `pin` is the PUK of an Unblock, `newPin` its new PIN.
void FinishPin(const std::wstring& interfaceId, PinRequest kind, const std::wstring& pin, const std::wstring& newPin,
               ULONG request)
{
    std::wstring modem;
    if (!scenario::FindModem(interfaceId, modem))
        return;
    SimState sim = ReadSim(modem);
    HRESULT failStatus = scenario::ParseResult(scenario::Read(modem, L"PinFailStatus", L""), E_ACCESSDENIED);
    HRESULT status;
    bool pinRefused = false;
    // A blocked or dead SIM takes no PIN at all, so no attempt is counted.
    if (sim.Dead())
        status = BAD_SIM;
    else if (kind == PIN_UNBLOCK)
        status = CheckPuk(modem, sim, pin, newPin, failStatus);
    else if (sim.Blocked())
        status = PIN_REQUIRED;
    else {
        status = CheckPin(modem, sim, kind, pin, failStatus);
        pinRefused = FAILED(status);
    }
    std::wstring words = std::wstring(PinRequestName(kind)) + L" " + pin + (kind == PIN_UNBLOCK ? L" " + newPin : L"");
    scenario::Write(modem, L"LastPinRequest", words + (SUCCEEDED(status) ? L" ok" : L" failed"));
    MBN_PIN_INFO info = PinInfoOf(modem, sim, pinRefused);
    IMbnPin* pinObject = NewPin(interfaceId);
    if (!pinObject)
        return;
    service::ForEachSink(service::PIN_EVENTS, [&](IUnknown* sink) {
        IMbnPinEvents* events = static_cast<IMbnPinEvents*>(sink);
        MBN_PIN_INFO copy = info;
        switch (kind) {
        case PIN_ENABLE:
            events->OnEnableComplete(pinObject, &copy, request, status);
            break;
        case PIN_DISABLE:
            events->OnDisableComplete(pinObject, &copy, request, status);
            break;
        case PIN_ENTER:
            events->OnEnterComplete(pinObject, &copy, request, status);
            break;
        case PIN_UNBLOCK:
            events->OnUnblockComplete(pinObject, &copy, request, status);
            break;
        }
    });
    pinObject->Release();
}

void FinishPinState(const std::wstring& interfaceId, ULONG request)
{
    std::wstring modem;
    if (!scenario::FindModem(interfaceId, modem))
        return;
    MBN_PIN_INFO info = PinInfoOf(modem, ReadSim(modem), false);
    IUnknown* owner = NewInterface(interfaceId);
    if (!owner)
        return;
    IMbnPinManager* manager = nullptr;
    HRESULT found = owner->QueryInterface(IID_IMbnPinManager, reinterpret_cast<void**>(&manager));
    owner->Release();
    if (FAILED(found) || !manager)
        return;
    service::ForEachSink(service::PIN_MANAGER_EVENTS, [&](IUnknown* sink) {
        static_cast<IMbnPinManagerEvents*>(sink)->OnGetPinStateComplete(manager, info, request, S_OK);
    });
    manager->Release();
}

// ---------------------------------------------------------------------------------------------

class ConnectionPoint : public IConnectionPoint, public Counted
{
public:
    ConnectionPoint(service::SinkKind kind, IConnectionPointContainer* container) : kind(kind), container(container)
    {
        container->AddRef();
    }
    ~ConnectionPoint() override { container->Release(); }
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = service::SinkIid(kind);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override
    {
        if (!out)
            return E_POINTER;
        container->AddRef();
        *out = container;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override
    {
        HRESULT result;
        if (InjectedGlobal(L"IConnectionPoint.Advise", result))
            return result;
        return service::Advise(kind, sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return service::Unadvise(kind, cookie); }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IConnectionPoint)
            return static_cast<IConnectionPoint*>(this);
        return nullptr;
    }
    service::SinkKind kind;
    IConnectionPointContainer* container;
};

HRESULT FindPoint(IConnectionPointContainer* container, const wchar_t* call, service::SinkKind kind, REFIID iid,
                  IConnectionPoint** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT result;
    if (InjectedGlobal(call, result))
        return result;
    if (iid != service::SinkIid(kind))
        return CONNECT_E_NOCONNECTION;
    *out = new (std::nothrow) ConnectionPoint(kind, container);
    return *out ? S_OK : E_OUTOFMEMORY;
}

class SubscriberInformation : public IMbnSubscriberInformation, public Counted
{
public:
    explicit SubscriberInformation(const std::wstring& interfaceId) : interfaceId(interfaceId) {}
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE get_SubscriberID(BSTR* out) override
    {
        return Text(L"IMbnSubscriberInformation.get_SubscriberID", L"Imsi", out);
    }
    HRESULT STDMETHODCALLTYPE get_SimIccID(BSTR* out) override
    {
        return Text(L"IMbnSubscriberInformation.get_SimIccID", L"IccId", out);
    }
    HRESULT STDMETHODCALLTYPE get_TelephoneNumbers(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnSubscriberInformation.get_TelephoneNumbers", modem, result))
            return result;
        std::wstring number = scenario::Read(modem, L"TelephoneNumber", L"");
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, number.empty() ? 0 : 1);
        if (!array)
            return E_OUTOFMEMORY;
        if (!number.empty()) {
            LONG index = 0;
            BSTR text = Bstr(number);
            SafeArrayPutElement(array, &index, text);  // copies the string
            SysFreeString(text);
        }
        *out = array;
        return S_OK;
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnSubscriberInformation)
            return static_cast<IMbnSubscriberInformation*>(this);
        return nullptr;
    }
    HRESULT Text(const wchar_t* call, const wchar_t* key, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, call, modem, result))
            return result;
        *out = Bstr(scenario::Read(modem, key, L""));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    std::wstring interfaceId;
};

class Pin : public IMbnPin, public Counted
{
public:
    explicit Pin(const std::wstring& interfaceId) : interfaceId(interfaceId) {}
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE get_PinType(MBN_PIN_TYPE* out) override
    {
        if (!out)
            return E_POINTER;
        *out = MBN_PIN_TYPE_PIN1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_PinFormat(MBN_PIN_FORMAT* out) override
    {
        if (!out)
            return E_POINTER;
        *out = MBN_PIN_FORMAT_NUMERIC;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_PinLengthMin(ULONG* out) override
    {
        return Number(L"IMbnPin.get_PinLengthMin", L"PinLengthMin", 4, out);
    }
    HRESULT STDMETHODCALLTYPE get_PinLengthMax(ULONG* out) override
    {
        return Number(L"IMbnPin.get_PinLengthMax", L"PinLengthMax", 8, out);
    }
    HRESULT STDMETHODCALLTYPE get_PinMode(MBN_PIN_MODE* out) override
    {
        ULONG mode = 0;
        if (!out)
            return E_POINTER;
        HRESULT result = Number(L"IMbnPin.get_PinMode", L"PinMode", MBN_PIN_MODE_DISABLED, &mode);
        if (SUCCEEDED(result))
            *out = static_cast<MBN_PIN_MODE>(mode);
        return result;
    }
    HRESULT STDMETHODCALLTYPE Enable(LPCWSTR pin, ULONG* requestID) override
    {
        return Request(PIN_ENABLE, L"IMbnPin.Enable", pin, nullptr, requestID);
    }
    HRESULT STDMETHODCALLTYPE Disable(LPCWSTR pin, ULONG* requestID) override
    {
        return Request(PIN_DISABLE, L"IMbnPin.Disable", pin, nullptr, requestID);
    }
    HRESULT STDMETHODCALLTYPE Enter(LPCWSTR pin, ULONG* requestID) override
    {
        return Request(PIN_ENTER, L"IMbnPin.Enter", pin, nullptr, requestID);
    }
    HRESULT STDMETHODCALLTYPE Change(LPCWSTR, LPCWSTR, ULONG* requestID) override
    {
        if (requestID)
            *requestID = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unblock(LPCWSTR puk, LPCWSTR newPin, ULONG* requestID) override
    {
        return Request(PIN_UNBLOCK, L"IMbnPin.Unblock", puk, newPin, requestID);
    }
    HRESULT STDMETHODCALLTYPE GetPinManager(IMbnPinManager** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown* owner = NewInterface(interfaceId);
        if (!owner)
            return E_OUTOFMEMORY;
        HRESULT result = owner->QueryInterface(IID_IMbnPinManager, reinterpret_cast<void**>(out));
        owner->Release();
        return result;
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnPin)
            return static_cast<IMbnPin*>(this);
        return nullptr;
    }
    HRESULT Number(const wchar_t* call, const wchar_t* key, long fallback, ULONG* out)
    {
        if (!out)
            return E_POINTER;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, call, modem, result))
            return result;
        *out = static_cast<ULONG>(scenario::ReadInt(modem, key, fallback));
        return S_OK;
    }
    // `pin` is the PUK of an Unblock, `newPin` its new PIN (null for the other requests).
    HRESULT Request(PinRequest kind, const wchar_t* call, LPCWSTR pin, LPCWSTR newPin, ULONG* requestID)
    {
        if (!requestID)
            return E_POINTER;
        *requestID = 0;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, call, modem, result))
            return result;
        if (!pin || (kind == PIN_UNBLOCK && !newPin))
            return E_POINTER;
        std::wstring text(pin);
        std::wstring newText(newPin ? newPin : L"");
        // Refused at once, as the service refuses what the SIM could never take.
        bool wellFormed = kind == PIN_UNBLOCK
                              ? text.size() == PUK_LENGTH && AllDigits(text) && FollowsPinRules(modem, newText)
                              : FollowsPinRules(modem, text);
        if (!wellFormed)
            return E_INVALIDARG;
        ULONG request = service::NextRequestId();
        std::wstring words = std::wstring(PinRequestName(kind)) + L" " + text +
                             (kind == PIN_UNBLOCK ? L" " + newText : L"");
        scenario::Write(modem, L"LastPinRequest", words + L" pending");
        long delay = scenario::ReadDelay(modem, L"PinDelayMs", 200);
        if (delay >= 0) {
            std::wstring id = interfaceId;
            service::Schedule(static_cast<DWORD>(delay),
                              [id, kind, text, newText, request]() { FinishPin(id, kind, text, newText, request); });
        }
        *requestID = request;
        return S_OK;
    }
    std::wstring interfaceId;
};

class Connection : public IMbnConnection, public Counted
{
public:
    explicit Connection(const std::wstring& interfaceId) : interfaceId(interfaceId) {}
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE get_ConnectionID(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnConnection.get_ConnectionID", modem, result))
            return result;
        *out = Bstr(scenario::ConnectionIdOf(modem));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = Bstr(interfaceId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Connect(MBN_CONNECTION_MODE mode, LPCWSTR profile, ULONG* requestID) override
    {
        if (!requestID)
            return E_POINTER;
        *requestID = 0;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnConnection.Connect", modem, result))
            return result;
        if (!profile)
            return E_POINTER;
        std::wstring name;
        if (mode == MBN_CONNECTION_MODE_PROFILE) {
            for (const auto& stored : scenario::Profiles())
                if (ProfileName(stored.xml) == profile)
                    name = profile;
            if (name.empty())
                return NotFound();
        } else if (mode == MBN_CONNECTION_MODE_TMP_PROFILE) {
            if (FAILED(CheckProfile(profile, &name, nullptr)))
                return E_INVALIDARG;
        } else
            return E_INVALIDARG;
        long state = ActivationState(modem);
        if (state != MBN_ACTIVATION_STATE_DEACTIVATED && state != MBN_ACTIVATION_STATE_NONE)
            return InvalidState();
        bool refused = _wcsicmp(scenario::Read(modem, L"ConnectOutcome", L"accept").c_str(), L"refuse") == 0 ||
                       scenario::ReadInt(modem, L"ReadyState", MBN_READY_STATE_INITIALIZED) !=
                           MBN_READY_STATE_INITIALIZED;
        long delay = scenario::ReadDelay(modem, L"ConnectDelayMs", 1000);
        ULONG request = service::NextRequestId();
        StartTransition(modem, MBN_ACTIVATION_STATE_ACTIVATING,
                        refused ? MBN_ACTIVATION_STATE_DEACTIVATED : MBN_ACTIVATION_STATE_ACTIVATED, request, delay);
        scenario::Write(modem, L"ConnectedProfile", name);
        scenario::Write(modem, L"LastConnectProfile", name);
        if (delay >= 0) {
            std::wstring id = interfaceId;
            service::Schedule(static_cast<DWORD>(delay), [id, request]() { FinishTransition(id, request, true); });
        }
        *requestID = request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Disconnect(ULONG* requestID) override
    {
        if (!requestID)
            return E_POINTER;
        *requestID = 0;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnConnection.Disconnect", modem, result))
            return result;
        long state = ActivationState(modem);
        if (state != MBN_ACTIVATION_STATE_ACTIVATED && state != MBN_ACTIVATION_STATE_ACTIVATING)
            return InvalidState();
        long delay = scenario::ReadDelay(modem, L"DisconnectDelayMs", 500);
        ULONG request = service::NextRequestId();
        StartTransition(modem, MBN_ACTIVATION_STATE_DEACTIVATING, MBN_ACTIVATION_STATE_DEACTIVATED, request, delay);
        if (delay >= 0) {
            std::wstring id = interfaceId;
            service::Schedule(static_cast<DWORD>(delay), [id, request]() { FinishTransition(id, request, false); });
        }
        *requestID = request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionState(MBN_ACTIVATION_STATE* state, BSTR* profileName) override
    {
        if (!state)
            return E_POINTER;
        if (profileName)
            *profileName = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnConnection.GetConnectionState", modem, result))
            return result;
        *state = static_cast<MBN_ACTIVATION_STATE>(ActivationState(modem));
        std::wstring name = scenario::Read(modem, L"ConnectedProfile", L"");
        if (profileName && !name.empty() && *state != MBN_ACTIVATION_STATE_DEACTIVATED)
            *profileName = Bstr(name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVoiceCallState(MBN_VOICE_CALL_STATE* out) override
    {
        if (!out)
            return E_POINTER;
        *out = MBN_VOICE_CALL_STATE_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetActivationNetworkError(ULONG* out) override
    {
        if (!out)
            return E_POINTER;
        *out = 0;
        return S_OK;
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnConnection)
            return static_cast<IMbnConnection*>(this);
        return nullptr;
    }
    std::wstring interfaceId;
};

class Interface : public IMbnInterface,
                  public IMbnSignal,
                  public IMbnRegistration,
                  public IMbnPinManager,
                  public Counted
{
public:
    explicit Interface(const std::wstring& interfaceId) : interfaceId(interfaceId) {}
    SIM_UNKNOWN

    // IMbnInterface
    HRESULT STDMETHODCALLTYPE get_InterfaceID(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnInterface.get_InterfaceID", modem, result))
            return result;
        *out = Bstr(interfaceId);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInterfaceCapability(MBN_INTERFACE_CAPS* caps) override
    {
        if (!caps)
            return E_POINTER;
        ZeroMemory(caps, sizeof(*caps));
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnInterface.GetInterfaceCapability", modem, result))
            return result;
        caps->cellularClass = MBN_CELLULAR_CLASS_GSM;
        caps->voiceClass = MBN_VOICE_CLASS_NO_VOICE;
        caps->dataClass = static_cast<ULONG>(scenario::ReadInt(modem, L"DataClass", 0));
        caps->deviceID = Bstr(scenario::Read(modem, L"DeviceId", L"860000000000000"));
        caps->manufacturer = Bstr(scenario::Read(modem, L"Manufacturer", L""));
        caps->model = Bstr(scenario::Read(modem, L"Model", L""));
        caps->firmwareInfo = Bstr(scenario::Read(modem, L"Firmware", L""));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSubscriberInformation(IMbnSubscriberInformation** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnInterface.GetSubscriberInformation", modem, result))
            return result;
        if (scenario::Missing(modem, L"IMbnSubscriberInformation"))
            return E_PENDING;
        *out = new (std::nothrow) SubscriberInformation(interfaceId);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetReadyState(MBN_READY_STATE* out) override
    {
        return Number(L"IMbnInterface.GetReadyState", L"ReadyState", MBN_READY_STATE_INITIALIZED,
                      reinterpret_cast<ULONG*>(out));
    }
    HRESULT STDMETHODCALLTYPE InEmergencyMode(VARIANT_BOOL* out) override
    {
        if (!out)
            return E_POINTER;
        *out = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHomeProvider(MBN_PROVIDER* out) override
    {
        if (!out)
            return E_POINTER;
        ZeroMemory(out, sizeof(*out));
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnInterface.GetHomeProvider", modem, result))
            return result;
        out->providerID = Bstr(scenario::Read(modem, L"ProviderId", L""));
        out->providerName = Bstr(scenario::Read(modem, L"Provider", L""));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPreferredProviders(SAFEARRAY** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPreferredProviders(SAFEARRAY*, ULONG* requestID) override
    {
        if (requestID)
            *requestID = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetVisibleProviders(ULONG* age, SAFEARRAY** out) override
    {
        if (age)
            *age = 0;
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ScanNetwork(ULONG* requestID) override
    {
        if (requestID)
            *requestID = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetConnection(IMbnConnection** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnInterface.GetConnection", modem, result))
            return result;
        if (scenario::ReadInt(modem, L"Connection", 1) == 0 || scenario::Missing(modem, L"IMbnConnection"))
            return NotFound();
        *out = new (std::nothrow) Connection(interfaceId);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // IMbnSignal
    HRESULT STDMETHODCALLTYPE GetSignalStrength(ULONG* out) override
    {
        return Number(L"IMbnSignal.GetSignalStrength", L"Signal", 20, out);
    }
    HRESULT STDMETHODCALLTYPE GetSignalError(ULONG* out) override
    {
        return Number(L"IMbnSignal.GetSignalError", L"SignalError", static_cast<long>(MBN_ERROR_RATE_UNKNOWN), out);
    }

    // IMbnRegistration
    HRESULT STDMETHODCALLTYPE GetRegisterState(MBN_REGISTER_STATE* out) override
    {
        return Number(L"IMbnRegistration.GetRegisterState", L"RegisterState", MBN_REGISTER_STATE_HOME,
                      reinterpret_cast<ULONG*>(out));
    }
    HRESULT STDMETHODCALLTYPE GetRegisterMode(MBN_REGISTER_MODE* out) override
    {
        if (!out)
            return E_POINTER;
        *out = MBN_REGISTER_MODE_AUTOMATIC;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProviderID(BSTR* out) override
    {
        return Text(L"IMbnRegistration.GetProviderID", L"ProviderId", out);
    }
    HRESULT STDMETHODCALLTYPE GetProviderName(BSTR* out) override
    {
        return Text(L"IMbnRegistration.GetProviderName", L"Provider", out);
    }
    HRESULT STDMETHODCALLTYPE GetRoamingText(BSTR* out) override
    {
        return Text(L"IMbnRegistration.GetRoamingText", L"RoamingText", out);
    }
    HRESULT STDMETHODCALLTYPE GetAvailableDataClasses(ULONG* out) override
    {
        return Number(L"IMbnRegistration.GetAvailableDataClasses", L"DataClass", 0, out);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentDataClass(ULONG* out) override
    {
        return Number(L"IMbnRegistration.GetCurrentDataClass", L"DataClass", 0, out);
    }
    HRESULT STDMETHODCALLTYPE GetRegistrationNetworkError(ULONG* out) override
    {
        return Number(L"IMbnRegistration.GetRegistrationNetworkError", L"NetworkError", 0, out);
    }
    HRESULT STDMETHODCALLTYPE GetPacketAttachNetworkError(ULONG* out) override
    {
        return Number(L"IMbnRegistration.GetPacketAttachNetworkError", L"NetworkError", 0, out);
    }
    HRESULT STDMETHODCALLTYPE SetRegisterMode(MBN_REGISTER_MODE, LPCWSTR, ULONG, ULONG* requestID) override
    {
        if (requestID)
            *requestID = 0;
        return E_NOTIMPL;
    }

    // IMbnPinManager
    HRESULT STDMETHODCALLTYPE GetPinList(SAFEARRAY** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPin(MBN_PIN_TYPE type, IMbnPin** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnPinManager.GetPin", modem, result))
            return result;
        if (type != MBN_PIN_TYPE_PIN1)
            return E_INVALIDARG;
        *out = new (std::nothrow) Pin(interfaceId);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetPinState(ULONG* requestID) override
    {
        if (!requestID)
            return E_POINTER;
        *requestID = 0;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, L"IMbnPinManager.GetPinState", modem, result))
            return result;
        ULONG request = service::NextRequestId();
        long delay = scenario::ReadDelay(modem, L"PinDelayMs", 200);
        if (delay >= 0) {
            std::wstring id = interfaceId;
            service::Schedule(static_cast<DWORD>(delay), [id, request]() { FinishPinState(id, request); });
        }
        *requestID = request;
        return S_OK;
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnInterface)
            return static_cast<IMbnInterface*>(this);
        std::wstring modem;
        if (!scenario::FindModem(interfaceId, modem))
            return nullptr;
        if (iid == IID_IMbnSignal && !scenario::Missing(modem, L"IMbnSignal"))
            return static_cast<IMbnSignal*>(this);
        if (iid == IID_IMbnRegistration && !scenario::Missing(modem, L"IMbnRegistration"))
            return static_cast<IMbnRegistration*>(this);
        if (iid == IID_IMbnPinManager && !scenario::Missing(modem, L"IMbnPinManager"))
            return static_cast<IMbnPinManager*>(this);
        return nullptr;
    }
    HRESULT Number(const wchar_t* call, const wchar_t* key, long fallback, ULONG* out)
    {
        if (!out)
            return E_POINTER;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, call, modem, result))
            return result;
        *out = static_cast<ULONG>(scenario::ReadInt(modem, key, fallback));
        return S_OK;
    }
    HRESULT Text(const wchar_t* call, const wchar_t* key, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        std::wstring modem;
        HRESULT result;
        if (!Lookup(interfaceId, call, modem, result))
            return result;
        *out = Bstr(scenario::Read(modem, key, L""));
        return S_OK;
    }
    std::wstring interfaceId;
};

class InterfaceManager : public IMbnInterfaceManager, public IConnectionPointContainer, public Counted
{
public:
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetInterface(LPCWSTR id, IMbnInterface** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnInterfaceManager.GetInterface", result))
            return result;
        std::wstring modem;
        if (!id || !scenario::FindModem(id, modem))
            return NotFound();
        *out = new (std::nothrow) Interface(id);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetInterfaces(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnInterfaceManager.GetInterfaces", result))
            return result;
        std::vector<IUnknown*> items;
        for (const auto& modem : scenario::Modems()) {
            IUnknown* item = NewInterface(scenario::InterfaceIdOf(modem));
            if (item)
                items.push_back(item);
        }
        *out = UnknownArray(items);
        ReleaseAll(items);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
    {
        // The interface manager serves the modems' own events and the PIN manager's answers beside
        // the PIN completions.
        service::SinkKind kind = iid == IID_IMbnInterfaceEvents    ? service::INTERFACE_EVENTS
                                 : iid == IID_IMbnPinManagerEvents ? service::PIN_MANAGER_EVENTS
                                                                   : service::PIN_EVENTS;
        return FindPoint(this, L"IMbnInterfaceManager.FindConnectionPoint", kind, iid, out);
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnInterfaceManager)
            return static_cast<IMbnInterfaceManager*>(this);
        if (iid == IID_IConnectionPointContainer)
            return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }
};

class ConnectionManager : public IMbnConnectionManager, public IConnectionPointContainer, public Counted
{
public:
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetConnection(LPCWSTR id, IMbnConnection** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionManager.GetConnection", result))
            return result;
        std::wstring modem;
        if (!id || !scenario::FindModemByConnection(id, modem) || scenario::Missing(modem, L"IMbnConnection"))
            return NotFound();
        *out = NewConnection(scenario::InterfaceIdOf(modem));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetConnections(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionManager.GetConnections", result))
            return result;
        std::vector<IUnknown*> items;
        for (const auto& modem : scenario::Modems())
            if (scenario::ReadInt(modem, L"Connection", 1) != 0 && !scenario::Missing(modem, L"IMbnConnection")) {
                IUnknown* item = NewConnection(scenario::InterfaceIdOf(modem));
                if (item)
                    items.push_back(item);
            }
        *out = UnknownArray(items);
        ReleaseAll(items);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override
    {
        return FindPoint(this, L"IMbnConnectionManager.FindConnectionPoint", service::CONNECTION_EVENTS, iid, out);
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnConnectionManager)
            return static_cast<IMbnConnectionManager*>(this);
        if (iid == IID_IConnectionPointContainer)
            return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }
};

class ConnectionProfile : public IMbnConnectionProfile, public Counted
{
public:
    explicit ConnectionProfile(const std::wstring& file) : file(file) {}
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetProfileXmlData(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionProfile.GetProfileXmlData", result))
            return result;
        for (const auto& stored : scenario::Profiles())
            if (stored.file == file) {
                *out = Bstr(stored.xml);
                return S_OK;
            }
        return NotFound();
    }
    HRESULT STDMETHODCALLTYPE UpdateProfile(LPCWSTR xml) override
    {
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionProfile.UpdateProfile", result))
            return result;
        if (!xml)
            return E_POINTER;
        result = CheckProfile(xml, nullptr, nullptr);
        if (FAILED(result))
            return result;
        if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
            return NotFound();
        return scenario::WriteProfile(file, xml) ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE Delete() override
    {
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionProfile.Delete", result))
            return result;
        return DeleteFileW(file.c_str()) ? S_OK : NotFound();
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnConnectionProfile)
            return static_cast<IMbnConnectionProfile*>(this);
        return nullptr;
    }
    std::wstring file;
};

class ConnectionProfileManager : public IMbnConnectionProfileManager, public Counted
{
public:
    SIM_UNKNOWN

    HRESULT STDMETHODCALLTYPE GetConnectionProfiles(IMbnInterface* owner, SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionProfileManager.GetConnectionProfiles", result))
            return result;
        std::wstring subscriber;
        if (owner && !SubscriberOf(owner, subscriber))
            return NotFound();
        std::vector<IUnknown*> items;
        for (const auto& stored : scenario::Profiles()) {
            std::wstring storedSubscriber;
            ProfileName(stored.xml, &storedSubscriber);
            if (owner && storedSubscriber != subscriber)
                continue;
            IUnknown* item = new (std::nothrow) ConnectionProfile(stored.file);
            if (item)
                items.push_back(item);
        }
        *out = UnknownArray(items);
        ReleaseAll(items);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionProfile(IMbnInterface* owner, LPCWSTR name,
                                                   IMbnConnectionProfile** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionProfileManager.GetConnectionProfile", result))
            return result;
        if (!name)
            return E_POINTER;
        std::wstring subscriber;
        if (owner && !SubscriberOf(owner, subscriber))
            return NotFound();
        for (const auto& stored : scenario::Profiles()) {
            std::wstring storedSubscriber;
            if (ProfileName(stored.xml, &storedSubscriber) != name || (owner && storedSubscriber != subscriber))
                continue;
            *out = new (std::nothrow) ConnectionProfile(stored.file);
            return *out ? S_OK : E_OUTOFMEMORY;
        }
        return NotFound();
    }
    HRESULT STDMETHODCALLTYPE CreateConnectionProfile(LPCWSTR xml) override
    {
        HRESULT result;
        if (InjectedGlobal(L"IMbnConnectionProfileManager.CreateConnectionProfile", result))
            return result;
        if (!xml)
            return E_POINTER;
        std::wstring name;
        result = CheckProfile(xml, &name, nullptr);
        if (FAILED(result))
            return result;
        for (const auto& stored : scenario::Profiles())
            if (ProfileName(stored.xml) == name)
                return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        return scenario::WriteProfile(scenario::NewProfileFile(), xml) ? S_OK : E_FAIL;
    }

private:
    void* Find(REFIID iid)
    {
        if (iid == IID_IUnknown || iid == IID_IMbnConnectionProfileManager)
            return static_cast<IMbnConnectionProfileManager*>(this);
        return nullptr;
    }
    static bool SubscriberOf(IMbnInterface* owner, std::wstring& subscriber)
    {
        BSTR id = nullptr;
        if (FAILED(owner->get_InterfaceID(&id)) || !id)
            return false;
        std::wstring modem;
        bool found = scenario::FindModem(id, modem);
        SysFreeString(id);
        if (found)
            subscriber = scenario::Read(modem, L"Imsi", L"");
        return found;
    }
};

IMbnConnection* NewConnection(const std::wstring& interfaceId) { return new (std::nothrow) Connection(interfaceId); }
IMbnPin* NewPin(const std::wstring& interfaceId) { return new (std::nothrow) Pin(interfaceId); }
IUnknown* NewInterface(const std::wstring& interfaceId)
{
    return static_cast<IMbnInterface*>(new (std::nothrow) Interface(interfaceId));
}

// ---------------------------------------------------------------------------------------------
// What the service tells its clients when the state changes from outside (another program
// connects, the network drops the connection, a modem is plugged in or pulled out): the
// scenario file is watched on the service thread, a changed activation state goes to the
// connection sinks as OnConnectStateChange, and a modem that appears or goes is announced to this
// process's top-level windows as the port arrival or removal broadcast (WM_DEVICECHANGE) that
// Windows sends when the modem's ports come and go.

// The watch sleeps until the scenario's folder changes (a test may write the file at any moment)
// and reads the file a moment after the notice, so that a file being rewritten is read whole. Only
// while a connection changes on its own (a transition falls due without a write), or where the
// folder cannot be watched, does it look every LOOK_PERIOD_MS: an outside change shows within
// about a second, and an idle stand-in costs its process no wake-ups.
const DWORD SETTLE_DELAY_MS = 100;
const DWORD LOOK_PERIOD_MS = 250;
const DWORD BROADCAST_TIMEOUT_MS = 2000;

struct WatchedModem
{
    std::wstring interfaceId;
    std::wstring port;
    long activationState;
    long readyState;
};

struct BroadcastRequest
{
    WPARAM event;
    DEV_BROADCAST_PORT_W* port;
};

BOOL CALLBACK SendToOwnWindow(HWND window, LPARAM data)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return TRUE;
    const BroadcastRequest* request = reinterpret_cast<const BroadcastRequest*>(data);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_DEVICECHANGE, request->event, reinterpret_cast<LPARAM>(request->port),
                        SMTO_ABORTIFHUNG, BROADCAST_TIMEOUT_MS, &ignored);
    return TRUE;
}

void BroadcastPortChange(WPARAM event, const std::wstring& portName)
{
    std::vector<BYTE> bytes(sizeof(DEV_BROADCAST_PORT_W) + (portName.size() + 1) * sizeof(wchar_t), 0);
    DEV_BROADCAST_PORT_W* port = reinterpret_cast<DEV_BROADCAST_PORT_W*>(bytes.data());
    port->dbcp_size = static_cast<DWORD>(bytes.size());
    port->dbcp_devicetype = DBT_DEVTYP_PORT;
    memcpy(port->dbcp_name, portName.c_str(), (portName.size() + 1) * sizeof(wchar_t));
    BroadcastRequest request = {event, port};
    // The top-level windows of this thread's desktop, which are the process's own windows too, and
    // not EnumWindows: its first use on a thread sets the display up for the process (Wine loads
    // its display driver), and a process without windows of its own, whose change came late,
    // crashed that way in the middle of its exit. A process with windows has the display already.
    EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), SendToOwnWindow, reinterpret_cast<LPARAM>(&request));
}

void NotifyStateChange(const std::wstring& interfaceId)
{
    // No object is made for nobody: a process without sinks sees its counts unchanged.
    if (service::AdvisedSinks() == 0)
        return;
    IMbnConnection* connection = NewConnection(interfaceId);
    if (!connection)
        return;
    service::ForEachSink(service::CONNECTION_EVENTS, [&](IUnknown* sink) {
        static_cast<IMbnConnectionEvents*>(sink)->OnConnectStateChange(connection);
    });
    connection->Release();
}

// A SIM inserted or removed, locked or unlocked (a test writing the modem's ReadyState, or a
// correct PIN written back): every advised IMbnInterfaceEvents sink hears OnReadyStateChange.
void NotifyReadyStateChange(const std::wstring& interfaceId)
{
    if (service::AdvisedSinks() == 0)
        return;
    IUnknown* modem = NewInterface(interfaceId);
    if (!modem)
        return;
    service::ForEachSink(service::INTERFACE_EVENTS, [&](IUnknown* sink) {
        static_cast<IMbnInterfaceEvents*>(sink)->OnReadyStateChange(static_cast<IMbnInterface*>(modem));
    });
    modem->Release();
}

std::vector<WatchedModem> ReadWatchedModems()
{
    std::vector<WatchedModem> modems;
    for (const auto& modem : scenario::Modems())
        modems.push_back({scenario::InterfaceIdOf(modem), scenario::Read(modem, L"Port", L"COM7"),
                          ActivationState(modem),
                          scenario::ReadInt(modem, L"ReadyState", MBN_READY_STATE_INITIALIZED)});
    return modems;
}

const WatchedModem* FindWatched(const std::vector<WatchedModem>& modems, const std::wstring& interfaceId)
{
    for (const auto& modem : modems)
        if (modem.interfaceId == interfaceId)
            return &modem;
    return nullptr;
}

class ScenarioWatch
{
public:
    void Pass()
    {
        // Nothing to look at while the file stands as it was and no connection is changing on its
        // own (a due transition changes the state without a write): the watch costs the process
        // next to nothing while idle.
        std::wstring stamp;
        ULONGLONG lastWrite = 0;
        bool settled = scenario::SettledStamp(stamp, &lastWrite);
        if (settled && stamp == seenStamp && !AnyChanging(seen)) {
            Looked(lastWrite);
            return;
        }
        seenStamp = settled ? stamp : std::wstring();
        std::wstring path = scenario::Path();
        std::vector<WatchedModem> now = ReadWatchedModems();
        // Another scenario (a test moving on to its next case) is a new world, not a change.
        if (path == watchedPath) {
            for (const auto& modem : now) {
                const WatchedModem* before = FindWatched(seen, modem.interfaceId);
                if (!before)
                    BroadcastPortChange(DBT_DEVICEARRIVAL, modem.port);
                else {
                    if (before->activationState != modem.activationState)
                        NotifyStateChange(modem.interfaceId);
                    if (before->readyState != modem.readyState)
                        NotifyReadyStateChange(modem.interfaceId);
                }
            }
            for (const auto& modem : seen)
                if (!FindWatched(now, modem.interfaceId))
                    BroadcastPortChange(DBT_DEVICEREMOVECOMPLETE, modem.port);
        }
        watchedPath = path;
        seen = now;
        Looked(lastWrite);
    }

    bool Changing() const { return AnyChanging(seen); }

    // The file's last-write time as it stood before the newest look, told after the look's news
    // went out: a test that wrote the file waits for its own write time here to know the watch
    // has seen the write (and that nothing it would post is still to come).
    static ULONGLONG LookedAt() { return static_cast<ULONGLONG>(InterlockedCompareExchange64(&lookedAt, 0, 0)); }

private:
    static bool AnyChanging(const std::vector<WatchedModem>& modems)
    {
        for (const auto& modem : modems)
            if (modem.activationState == MBN_ACTIVATION_STATE_ACTIVATING ||
                modem.activationState == MBN_ACTIVATION_STATE_DEACTIVATING)
                return true;
        return false;
    }

    static void Looked(ULONGLONG lastWrite) { InterlockedExchange64(&lookedAt, static_cast<LONGLONG>(lastWrite)); }

    static LONGLONG volatile lookedAt;
    std::wstring watchedPath;
    std::wstring seenStamp;
    std::vector<WatchedModem> seen;
};

LONGLONG volatile ScenarioWatch::lookedAt = 0;

// What is already on its way to the service thread; touched on that thread only.
struct PendingPasses
{
    bool look = false;
    bool settle = false;
};

PendingPasses& Pending()
{
    static PendingPasses pending;
    return pending;
}

void WatchPass();

void LookLater()
{
    if (Pending().look)
        return;
    Pending().look = true;
    service::Schedule(LOOK_PERIOD_MS, [] {
        Pending().look = false;
        WatchPass();
    });
}

void FolderChanged()
{
    if (Pending().settle)
        return;
    Pending().settle = true;
    service::Schedule(SETTLE_DELAY_MS, [] {
        Pending().settle = false;
        WatchPass();
    });
}

// Any thread: the next call of this process looks at another scenario.
void PathChanged() { service::Schedule(0, WatchPass); }

void WatchPass()
{
    static ScenarioWatch watch;
    // Armed before the file is read, so that a write after the read is noticed.
    bool watching = service::WatchFolder(scenario::FolderOf(scenario::Path()), FolderChanged);
    watch.Pass();
    if (!watching || watch.Changing())
        LookLater();
}

}  // namespace

void StartScenarioWatch()
{
    static LONG started = 0;
    if (InterlockedExchange(&started, 1) == 0) {
        scenario::SetPathChangeCallback(PathChanged);
        // The first look is taken before the first object is handed out: a change the caller
        // makes right afterwards is then told as a change instead of being the state the watch
        // starts from. (The event is never closed: a look that ends after the bound still sets it.)
        static HANDLE looked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        service::Schedule(0, [] {
            WatchPass();
            if (looked)
                SetEvent(looked);
        });
        if (looked)
            WaitForSingleObject(looked, 5000);
    }
}

ULONGLONG WatchLookedAt() { return ScenarioWatch::LookedAt(); }

IUnknown* NewInterfaceManager() { return static_cast<IMbnInterfaceManager*>(new (std::nothrow) InterfaceManager()); }
IUnknown* NewConnectionManager() { return static_cast<IMbnConnectionManager*>(new (std::nothrow) ConnectionManager()); }
IUnknown* NewConnectionProfileManager()
{
    return static_cast<IMbnConnectionProfileManager*>(new (std::nothrow) ConnectionProfileManager());
}
