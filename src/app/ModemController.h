// Binds the windows to the one modem the program works with: the device list and its selection,
// the connection state as the pages see it, the data counters the usage counter worker fills, the
// worker itself and the lock it shares with the windows.
#pragma once

#include <windows.h>

#include "app/PeriodCount.h"
#include "app/UsageHistory.h"
#include "core/Clock.h"
#include "core/CriticalSection.h"
#include "core/SyncEvent.h"
#include "core/WorkerThread.h"
#include "mbn/MbnManager.h"
#include "mbn/MbnPin.h"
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

// How the unblocking of a SIM with its PUK ended (also the exit code of the program's elevated
// copy that does it).
enum UnblockOutcome
{
    UNBLOCK_DONE = 0,         // the SIM is ready with its new PIN
    UNBLOCK_CANCELLED = 1,    // the user did not go on
    UNBLOCK_FAILED = 2,       // the SIM refused (wrong PUKs) or cannot be unblocked
    UNBLOCK_NO_ANSWER = 3,    // the SIM did not answer in time
    UNBLOCK_NOT_BLOCKED = 4,  // the modem is gone, or its SIM was not blocked
    UNBLOCK_NOT_STARTED = 5   // the elevated copy could not run (elevation refused)
};

// What the SIM's PIN and PUK need of the window: the PIN of a locked SIM, the unblocking of a
// blocked one, and a window that shows it is busy while the SIM works on a request.
class PinPrompt
{
public:
    virtual ~PinPrompt() {}
    // 1 with the PIN as typed when the user confirmed; 0 when cancelled.
    virtual int AskPin(WString& pin) = 0;
    // What the next AskPin shows and accepts: the attempts left and the service's PIN lengths
    // (MBN_ATTEMPTS_REMAINING_UNKNOWN, MBN_PIN_LENGTH_UNKNOWN where it does not tell).
    virtual void SetPinLimits(ULONG /*attemptsLeft*/, ULONG /*minimumLength*/, ULONG /*maximumLength*/) {}
    // Unblocks the SIM of the modem `interfaceId` with its PUK and a new PIN, asked for by the
    // copy of the program that does it; the outcome (and that copy has told the user).
    virtual UnblockOutcome UnblockSim(const wchar_t* /*interfaceId*/) { return UNBLOCK_NOT_STARTED; }
    // 1 while a request waits for the SIM: the window repaints but takes no input; then 0.
    virtual void ShowBusy(int /*busy*/) {}
};

// 0 when a SIM in `readyState` (MBN_READY_STATE) cannot connect whatever the user does: missing,
// bad, failed, not activated, without a profile.
int SimCanConnect(ULONG readyState);

// How long the PIN state query may take before the prompt goes on without the attempts left.
const DWORD PIN_STATE_TIMEOUT_MS = 3000;

// Which PIN the SIM waits for, as the service said just now.
struct SimPinState
{
    int known;             // 0: the service did not tell (the attempts are then unknown)
    int needsPuk;          // 1: blocked; only the PUK helps
    ULONG attemptsLeft;    // of the PIN, or of the PUK when blocked; MBN_ATTEMPTS_REMAINING_UNKNOWN
    MBN_PIN_TYPE pinType;  // the PIN the state is about (the one to unblock)
    ULONG minimumLength;   // of the PIN, MBN_PIN_LENGTH_UNKNOWN when not told
    ULONG maximumLength;
};

// The PIN state of `device` (ready state and the service's answer): blocked when the ready state
// says so, when the service asks for the PUK, or when no PIN attempt is left.
SimPinState ReadSimPinState(const MbnDevice& device, DWORD timeoutMs, PinPrompt* busy);

// What the connection button did.
enum ToggleOutcome
{
    TOGGLE_NOTHING = 0,           // no device, no connection, a changing state, or a cancelled PIN
    TOGGLE_CONNECT_REQUESTED,     // connect asked for (the service may still refuse it later)
    TOGGLE_DISCONNECT_REQUESTED,  // disconnect asked for
    TOGGLE_PIN_REJECTED,          // the SIM's PIN was not accepted: the caller says so; no connect
    TOGGLE_PIN_NO_ANSWER,         // the SIM did not answer the PIN in time: the caller says so
    TOGGLE_SIM_UNUSABLE,          // the SIM cannot connect (missing, bad, not ready): the caller says so
    TOGGLE_CONNECT_FAILED         // the connect could not be asked for: LastConnectFailure says why
};

// Why a connect failed, for the one message that tells the user.
enum ConnectFailureReason
{
    CONNECT_FAILURE_NONE = 0,
    CONNECT_FAILURE_NO_SERVICE,             // the service's connection could not be had
    CONNECT_FAILURE_NO_PROFILES,            // the service's profiles could not be listed
    CONNECT_FAILURE_OWN_PROFILE_MISSING,    // "UseProfile" is on and the saved profile is not there
    CONNECT_FAILURE_MODEM_PROFILE_MISSING,  // the modem's own profile is not there
    CONNECT_FAILURE_REFUSED,                // the service refused the connect request
    CONNECT_FAILURE_NOT_CONNECTED           // the request was taken but did not connect
};

struct ConnectFailure
{
    ConnectFailureReason reason;
    HRESULT status;       // the service's answer, S_OK when it gave none
    WString profileName;  // the profile that was looked for
};

class ModemController
{
public:
    // The fields the worker shares with the windows (the period's counts `upload` and `download`,
    // `resetRequested`), reached only through one of these: it holds `lock` while it lives.
    class Shared
    {
    public:
        explicit Shared(ModemController& controller) : controller(controller), hold(controller.lock) {}
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

        ULONGLONG UploadBytes() const { return controller.upload.Total(); }
        ULONGLONG DownloadBytes() const { return controller.download.Total(); }
        PeriodCount& Upload() { return controller.upload; }
        PeriodCount& Download() { return controller.download; }
        // The days the counts grew on: the same readings, under the same lock.
        UsageHistory& History() { return controller.history; }
        int ResetRequested() const { return controller.resetRequested; }
        void SetUploadBytes(ULONGLONG bytes) { controller.upload.Set(bytes); }
        void SetDownloadBytes(ULONGLONG bytes) { controller.download.Set(bytes); }
        void SetResetRequested(int requested) { controller.resetRequested = requested; }

    private:
        ModemController& controller;
        CriticalSectionLock hold;
    };

    ModemController();
    ModemController(const ModemController&) = delete;
    ModemController& operator=(const ModemController&) = delete;
    ~ModemController();

    // From the main window's initialisation: COM, the connection event subscription, the first
    // device selection, the worker.
    void Start();
    // From the main window's closing: the worker is stopped and joined while this thread's window
    // messages keep flowing; then the subscription and the device list go, and COM last.
    void Stop();

    // The Mobile Broadband service's device list and the connection event subscription.
    MbnManager& Manager() { return manager; }
    const MbnManager& Manager() const { return manager; }

    // Reads the modem list again and selects the first modem of the program's manufacturer.
    void SelectDevice();
    // The activation state of the selected device's connection (0 without one), asked of the
    // service at most once per CONNECTION_STATE_MAX_AGE_MS.
    ULONG GetConnectionState();
    // Makes the next GetConnectionState ask the service; after a connect or disconnect request.
    void ForgetConnectionState() { lastStateQuery = 0; }

    MbnDevice* SelectedDevice() const { return selectedDevice; }

    // The connection button's action: connects a deactivated connection (or one whose state the
    // service does not tell, shown as disconnected) with the chosen profile (the user's own with
    // "UseProfile" 1, else the modem-provisioned one), entering the PIN of a locked SIM first (or
    // unblocking a blocked one with its PUK), and disconnects an activated one. A SIM that cannot
    // connect at all is not asked to. Without a prompt a locked SIM ends the sequence as a
    // cancelled prompt would.
    ToggleOutcome ToggleConnection(const SettingsStore& settings, PinPrompt* prompt);
    // The profile name the connect sequence looks for, from the settings and the listed profiles.
    void ChooseProfileName(const SettingsStore& settings, const MbnDevice& device, WString& name) const;
    // The reason of the last TOGGLE_CONNECT_FAILED, or of the failed completion TakeConnectCompletion
    // reported.
    const ConnectFailure& LastConnectFailure() const { return lastFailure; }
    // A connect completion the service delivered: 1 when it answers this program's last connect
    // request and that failed (LastConnectFailure then says why); 0 for success or for another
    // program's request. The request is forgotten either way once answered.
    int TakeConnectCompletion(ULONG requestId, HRESULT status);

    // How long a PIN request of the connect sequence and of the Options page may wait for the
    // service's answer (PIN_COMPLETION_TIMEOUT_MS unless set); tests set a short one.
    DWORD PinTimeout() const { return pinTimeoutMs; }
    void SetPinTimeout(DWORD milliseconds) { pinTimeoutMs = milliseconds; }

    // Writes the profile document to the service: updates the profile of that name when the
    // listing has it, else creates it. 0 without a selected device.
    int SaveProfile(const wchar_t* name, const wchar_t* xml);

    // The period's counts, callable from any thread; `known` (when given) becomes 0 while the
    // download count stands for nothing read or zeroed in this run.
    void GetCounters(ULONGLONG* upload, ULONGLONG* download, int* uploadKnown = nullptr, int* downloadKnown = nullptr);
    // The user's reset: the counts are 0 at once, and the worker is asked to reset the modem's own.
    void ResetCounters();
    void WakeWorker();

    // The lock of everything the worker shares with the windows: besides the fields of Shared,
    // the main window's data-limit values while they are written and the worker's settings
    // accesses.
    CriticalSection& Lock() { return lock; }

    // The routine Start runs on the worker thread (the usage counter) with its context (this
    // controller when none is given); Start starts no thread while none is set.
    void SetWorkerRoutine(WorkerRoutine routine, void* context = nullptr)
    {
        workerRoutine = routine;
        workerContext = context;
    }
    // Creates the wake event and starts the worker routine (as Start does); 1 when it runs.
    int StartWorker();
    // Asks the worker to stop, wakes it and waits for it (0: no limit) while this thread's window
    // messages keep flowing; 1 when it ended within the time, 0 when it was not running or did not
    // end.
    int StopWorker(DWORD milliseconds);
    // For the worker routine: whether it is asked to stop, and its wait that the wake event ends
    // early (1 when woken).
    int WorkerStopRequested() const { return worker.StopRequested(); }
    int WaitForWake(DWORD milliseconds) { return wakeEvent.Wait(milliseconds); }
    int WorkerRunning() const { return worker.IsRunning(); }
    DWORD WorkerThreadId() const { return worker.ThreadId(); }

    // The time source of the connection state throttle; tests set their own.
    void SetClock(TickClock clock) { tickClock = clock ? clock : TickCount64; }

private:
    ToggleOutcome Fail(ConnectFailureReason reason, HRESULT status, const wchar_t* profileName);

    MbnManager manager;

    // Shared with the worker: `upload`, `download`, `history` and `resetRequested` always under `lock`
    // (through Shared).
    SyncEvent wakeEvent;
    PeriodCount upload;
    PeriodCount download;
    UsageHistory history;
    int resetRequested;
    WorkerThread worker;
    CriticalSection lock;

    // Owned by the user-interface thread; the connect button's action and the profile saving use
    // them with the selected device.
    ULONG connectionState;
    ULONGLONG lastStateQuery;     // tick of the last state query; 0 = ask at the next reading
    MbnDevice* selectedDevice;    // none, or a record of the current device list
    ULONG pendingConnectRequest;  // id of this program's connect request until it completes; 0 none
    ConnectFailure lastFailure;
    DWORD pinTimeoutMs;
    WorkerRoutine workerRoutine;
    void* workerContext;
    TickClock tickClock;
};
