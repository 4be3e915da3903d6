// The start of COM on a thread, and the guard that undoes exactly its own start.
#pragma once

#include <windows.h>
#include <objbase.h>

// Initialises COM on the calling thread with CoInitializeEx (bound at run time, OLE1 DDE off),
// falling back to CoInitialize. RPC_E_CHANGED_MODE (already initialised in the other model) is
// returned as it is, so the caller does not uninitialise for it.
HRESULT InitializeCom(DWORD coinitFlags);

class ComApartment
{
public:
    constexpr ComApartment() : initialized(0) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() { Uninitialize(); }

    // The multithreaded apartment when `multithreaded` is non-zero, else a single-threaded one.
    // 0 when this object already initialised COM or the initialisation failed.
    int Initialize(int multithreaded);
    // CoUninitialize, only when this object's own Initialize succeeded.
    void Uninitialize();
    int IsInitialized() const { return initialized; }

private:
    int initialized;
};
