#include "Service.h"

#include <algorithm>

extern HMODULE g_module;

namespace service {
namespace {

LONG liveObjects = 0;

struct Sink
{
    SinkKind kind;
    DWORD cookie;
    IUnknown* sink;
};

struct Pending
{
    ULONGLONG due;
    ULONG order;
    std::function<void()> action;
};

class State
{
public:
    State()
        : nextCookie(1), order(0), wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)), started(false),
          folderChange(INVALID_HANDLE_VALUE)
    {
        InitializeCriticalSection(&lock);
    }

    CRITICAL_SECTION lock;
    std::vector<Sink> sinks;
    DWORD nextCookie;
    std::vector<Pending> pending;
    ULONG order;
    HANDLE wake;
    bool started;
    // The watched folder's change notification and what it runs; used by the service thread only.
    HANDLE folderChange;
    std::wstring watchedFolder;
    std::function<void()> folderChanged;
};

State& Shared()
{
    static State state;
    return state;
}

DWORD WINAPI ServiceThread(void*)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    State& state = Shared();
    for (;;) {
        DWORD wait = INFINITE;
        std::function<void()> action;
        EnterCriticalSection(&state.lock);
        if (!state.pending.empty()) {
            auto first = std::min_element(
                state.pending.begin(), state.pending.end(),
                [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
            ULONGLONG now = GetTickCount64();
            if (first->due <= now) {
                action = first->action;
                state.pending.erase(first);
            } else
                wait = static_cast<DWORD>(first->due - now);
        }
        LeaveCriticalSection(&state.lock);
        if (action) {
            action();
            continue;
        }
        // Asleep until a request is due, a new one comes, or the watched folder changes: an idle
        // stand-in costs its process nothing.
        HANDLE handles[2] = {state.wake, state.folderChange};
        DWORD count = state.folderChange != INVALID_HANDLE_VALUE ? 2 : 1;
        if (WaitForMultipleObjects(count, handles, FALSE, wait) == WAIT_OBJECT_0 + 1) {
            // Armed again before the action looks, so that a change made meanwhile is not lost.
            FindNextChangeNotification(state.folderChange);
            std::function<void()> changed = state.folderChanged;
            if (changed)
                changed();
        }
    }
}

}  // namespace

void ObjectCreated() { InterlockedIncrement(&liveObjects); }
void ObjectDestroyed() { InterlockedDecrement(&liveObjects); }
LONG LiveObjects() { return InterlockedCompareExchange(&liveObjects, 0, 0); }

LONG AdvisedSinks()
{
    State& state = Shared();
    EnterCriticalSection(&state.lock);
    LONG n = static_cast<LONG>(state.sinks.size());
    LeaveCriticalSection(&state.lock);
    return n;
}

const IID& SinkIid(SinkKind kind)
{
    switch (kind) {
    case PIN_EVENTS:
        return IID_IMbnPinEvents;
    case INTERFACE_EVENTS:
        return IID_IMbnInterfaceEvents;
    case PIN_MANAGER_EVENTS:
        return IID_IMbnPinManagerEvents;
    case CONNECTION_EVENTS:
        break;
    }
    return IID_IMbnConnectionEvents;
}

HRESULT Advise(SinkKind kind, IUnknown* sink, DWORD* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    IUnknown* events = nullptr;
    if (FAILED(sink->QueryInterface(SinkIid(kind), reinterpret_cast<void**>(&events))) || !events)
        return CONNECT_E_CANNOTCONNECT;
    State& state = Shared();
    EnterCriticalSection(&state.lock);
    Sink entry = {kind, state.nextCookie++, events};
    state.sinks.push_back(entry);
    *cookie = entry.cookie;
    LeaveCriticalSection(&state.lock);
    return S_OK;
}

HRESULT Unadvise(SinkKind kind, DWORD cookie)
{
    State& state = Shared();
    IUnknown* removed = nullptr;
    EnterCriticalSection(&state.lock);
    for (auto it = state.sinks.begin(); it != state.sinks.end(); ++it)
        if (it->kind == kind && it->cookie == cookie) {
            removed = it->sink;
            state.sinks.erase(it);
            break;
        }
    LeaveCriticalSection(&state.lock);
    if (!removed)
        return CONNECT_E_NOCONNECTION;
    removed->Release();
    return S_OK;
}

void ForEachSink(SinkKind kind, const std::function<void(IUnknown*)>& call)
{
    State& state = Shared();
    std::vector<IUnknown*> targets;
    EnterCriticalSection(&state.lock);
    for (const auto& entry : state.sinks)
        if (entry.kind == kind) {
            entry.sink->AddRef();
            targets.push_back(entry.sink);
        }
    LeaveCriticalSection(&state.lock);
    for (IUnknown* sink : targets) {
        call(sink);
        sink->Release();
    }
}

void Schedule(DWORD delayMs, std::function<void()> action)
{
    State& state = Shared();
    EnterCriticalSection(&state.lock);
    if (!state.started) {
        // The thread runs code of this DLL until the process ends: keep the DLL loaded.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&ServiceThread), &pinned);
        HANDLE thread = CreateThread(nullptr, 0, ServiceThread, nullptr, 0, nullptr);
        if (thread) {
            CloseHandle(thread);
            state.started = true;
        }
    }
    Pending entry = {GetTickCount64() + delayMs, state.order++, std::move(action)};
    state.pending.push_back(std::move(entry));
    LeaveCriticalSection(&state.lock);
    SetEvent(state.wake);
}

bool WatchFolder(const std::wstring& folder, std::function<void()> changed)
{
    State& state = Shared();
    if (state.folderChange != INVALID_HANDLE_VALUE && folder == state.watchedFolder) {
        state.folderChanged = std::move(changed);
        return true;
    }
    if (state.folderChange != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(state.folderChange);
    state.folderChange = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    state.watchedFolder = state.folderChange != INVALID_HANDLE_VALUE ? folder : std::wstring();
    state.folderChanged = state.folderChange != INVALID_HANDLE_VALUE ? std::move(changed) : std::function<void()>();
    return state.folderChange != INVALID_HANDLE_VALUE;
}

ULONG NextRequestId()
{
    static LONG counter = static_cast<LONG>((GetCurrentProcessId() & 0x7FFF) << 16);
    return static_cast<ULONG>(InterlockedIncrement(&counter));
}

}  // namespace service
