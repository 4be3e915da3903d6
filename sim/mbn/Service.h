// The stand-in's process-wide machinery: live object counts, the registered event sinks and the
// service thread that completes requests and calls the sinks, as the real service does from its
// own threads.
#pragma once

#include "mbn/MbnApi.h"

#include <olectl.h>

#include <functional>
#include <string>
#include <vector>

namespace service {

// Counted by every COM object of the stand-in, so tests can see references left behind.
void ObjectCreated();
void ObjectDestroyed();
LONG LiveObjects();
LONG AdvisedSinks();

enum SinkKind
{
    PIN_EVENTS,
    CONNECTION_EVENTS,
    INTERFACE_EVENTS,
    PIN_MANAGER_EVENTS
};
const IID& SinkIid(SinkKind kind);
HRESULT Advise(SinkKind kind, IUnknown* sink, DWORD* cookie);
HRESULT Unadvise(SinkKind kind, DWORD cookie);
// Calls every sink of the kind (each held by a reference for the call), outside any lock.
void ForEachSink(SinkKind kind, const std::function<void(IUnknown*)>& call);

// Runs the action on the service thread after the delay.
void Schedule(DWORD delayMs, std::function<void()> action);

// Runs `changed` on the service thread whenever a file in the folder is written, made, renamed or
// deleted (one folder at a time; a new call replaces the watch). Called on the service thread.
// False when the folder cannot be watched.
bool WatchFolder(const std::wstring& folder, std::function<void()> changed);

ULONG NextRequestId();

}  // namespace service
