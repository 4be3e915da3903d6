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
#include "text/WString.h"

class SettingsStore;

// The manufacturer the program's modem reports (compared ignoring ASCII case).
extern const wchar_t* const MODEM_MANUFACTURER;

// Connection state readings closer together than this reuse the last answer.
const ULONGLONG CONNECTION_STATE_MAX_AGE_MS = 500;

typedef ULONGLONG (*TickClock)();

// The connection button is honoured at most once within this time of the last accepted click.
const ULONGLONG CONNECTION_CLICK_INTERVAL_MS = 1000;
// 1 (and `lastClick` becomes `now`) when a click at `now` is more than the interval after the
// last accepted one; 0 otherwise.
int AcceptConnectionClick(ULONGLONG now, ULONGLONG* lastClick);

// Asks the user for the PIN of a locked SIM before connecting.
class PinPrompt
{
public:
    virtual ~PinPrompt() {}
    // 1 with the PIN as typed when the user confirmed; 0 when cancelled.
    virtual int AskPin(WString& pin) = 0;
};

// What the connection button did.
enum ToggleOutcome
{
    TOGGLE_NOTHING = 0,          // no device, no connection, a changing state, no such profile, or a cancelled PIN
    TOGGLE_CONNECT_REQUESTED,    // connect asked for (the service may still refuse it later)
    TOGGLE_DISCONNECT_REQUESTED, // disconnect asked for
    TOGGLE_PIN_REJECTED          // the SIM's PIN was not accepted: the caller says so; no connect
};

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

    // The connection button's action: connects a deactivated connection with the chosen profile
    // (the user's own with "UseProfile" 1, else the modem-provisioned one), entering the PIN of a
    // locked SIM first, and disconnects an activated one. Without a prompt a locked SIM ends the
    // sequence as a cancelled prompt would.
    ToggleOutcome ToggleConnection(const SettingsStore& settings, PinPrompt* prompt);
    // The profile name the connect sequence looks for, from the settings and the listed profiles.
    void ChooseProfileName(const SettingsStore& settings, const MbnDevice& device, WString& name) const;
    // Writes the profile document to the service: updates the profile of that name when the
    // listing has it, else creates it. 0 without a selected device.
    int SaveProfile(const wchar_t* name, const wchar_t* xml);

    // Counters, callable from any thread.
    void GetCounters(ULONGLONG* upload, ULONGLONG* download);
    void ResetCounters();
    void WakeWorker();

    // The routine Start runs on the worker thread (the usage counter) with its context (this
    // controller when none is given); Start starts no thread while none is set.
    void SetWorkerRoutine(WorkerRoutine routine, void* context = nullptr)
    {
        workerRoutine = routine;
        workerContext = context;
    }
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
    void* workerContext;
    TickClock tickClock;
};
