// Entry points of the in-process server: the class factory of the three service classes, and the
// counters a test reads to see whether the program released every reference it took.
#include "Objects.h"
#include "Scenario.h"
#include "Service.h"

#include <new>
#include <string>

HMODULE g_module = nullptr;

namespace {

typedef IUnknown* (*Creator)();

class ClassFactory : public IClassFactory
{
public:
    ClassFactory(Creator create, const wchar_t* name) : refs(1), create(create), name(name) {}
    virtual ~ClassFactory() {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG n = InterlockedDecrement(&refs);
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // A scenario without the service: activation fails as if the class were not registered.
        // (Failing here rather than in DllGetClassObject keeps Wine from trying a surrogate
        // process for the class.)
        if (scenario::ClassUnavailable(name))
            return REGDB_E_CLASSNOTREG;
        // A stopped service that Windows cannot start for the caller.
        HRESULT stopped = scenario::ClassStoppedStatus(name);
        if (FAILED(stopped))
            return stopped;
        IUnknown* object = create();
        if (!object)
            return E_OUTOFMEMORY;
        HRESULT result = object->QueryInterface(iid, out);
        object->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    LONG refs;
    Creator create;
    const wchar_t* name;
};

// Where a process leaves its counts when it ends: beside the scenario, one file per process.
void WriteExitReport()
{
    std::wstring path = scenario::Path() + L"." + std::to_wstring(GetCurrentProcessId()) + L".refs";
    char text[96];
    int n = wsprintfA(text, "objects=%ld\r\nsinks=%ld\r\n", service::LiveObjects(), service::AdvisedSinks());
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(n), &written, nullptr);
    CloseHandle(file);
}

bool everCreated = false;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && everCreated)
        WriteExitReport();
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Creator create = nullptr;
    const wchar_t* name = nullptr;
    if (clsid == CLSID_MbnInterfaceManager) {
        create = NewInterfaceManager;
        name = L"MbnInterfaceManager";
    } else if (clsid == CLSID_MbnConnectionManager) {
        create = NewConnectionManager;
        name = L"MbnConnectionManager";
    } else if (clsid == CLSID_MbnConnectionProfileManager) {
        create = NewConnectionProfileManager;
        name = L"MbnConnectionProfileManager";
    }
    if (!create)
        return CLASS_E_CLASSNOTAVAILABLE;
    everCreated = true;
    StartScenarioWatch();
    ClassFactory* factory = new (std::nothrow) ClassFactory(create, name);
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT result = factory->QueryInterface(iid, out);
    factory->Release();
    return result;
}

// Stays loaded: its service thread may be running.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

extern "C" LONG WINAPI SimMbnLiveObjects() { return service::LiveObjects(); }
extern "C" LONG WINAPI SimMbnAdvisedSinks() { return service::AdvisedSinks(); }
extern "C" void WINAPI SimMbnWatchLookedAt(ULONGLONG* lastWrite)
{
    if (lastWrite)
        *lastWrite = WatchLookedAt();
}
