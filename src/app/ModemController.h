// Binds the windows to the one modem the program works with: the device list and its selection,
// the connection state as the pages see it, the data counters the usage counter worker fills, the
// worker itself and the lock it shares with the windows.
#pragma once

#include <windows.h>

#include "core/Clock.h"
#include "core/CriticalSection.h"
#include "core/SyncEvent.h"
#include "core/WorkerThread.h"
#include "mbn/MbnManager.h"

// The manufacturer the program's modem reports (compared ignoring ASCII case).
extern const wchar_t* const MODEM_MANUFACTURER;

// Connection state readings closer together than this reuse the last answer.
const ULONGLONG CONNECTION_STATE_MAX_AGE_MS = 500;

typedef ULONGLONG (*TickClock)();

class ModemController : public MbnManager
{
public:
    ModemController();
    ~ModemController() override;

    // From the main window's initialisation: COM, the connection event subscription, the first
    // device selection, the worker.
    void Start();
    // From the main window's closing: the worker is stopped and joined while this thread's window
    // messages keep flowing; then the subscription and the device list go, and COM last.
    void Stop();

    // Reads the modem list again and selects the first modem of the program's manufacturer.
    void SelectDevice();
    // The activation state of the selected device's connection (0 without one), asked of the
    // service at most once per CONNECTION_STATE_MAX_AGE_MS.
    ULONG GetConnectionState();
    // Makes the next GetConnectionState ask the service; after a connect or disconnect request.
    void ForgetConnectionState() { lastStateQuery = 0; }

    MbnDevice* SelectedDevice() const { return selectedDevice; }

    // Counters, callable from any thread.
    void GetCounters(ULONGLONG* upload, ULONGLONG* download);
    void ResetCounters();
    void WakeWorker();

    // The routine Start runs on the worker thread (the usage counter), with this controller as
    // context; Start starts no thread while none is set.
    void SetWorkerRoutine(WorkerRoutine routine) { workerRoutine = routine; }
    // The time source of the connection state throttle; tests set their own.
    void SetClock(TickClock clock) { tickClock = clock ? clock : TickCount64; }

    // Shared with the worker: always used under `lock`.
    SyncEvent wakeEvent;
    ULONGLONG uploadBytes;
    ULONGLONG downloadBytes;
    int resetRequested;
    WorkerThread worker;
    CriticalSection lock;

    // Owned by the user-interface thread; the connect button's action and the profile saving use
    // them with the selected device.
    ULONG connectionState;
    ULONGLONG lastStateQuery;  // tick of the last state query; 0 = ask at the next reading

private:
    MbnDevice* selectedDevice;  // none, or a record of the current device list
    WorkerRoutine workerRoutine;
    TickClock tickClock;
};
