#include "app/ModemController.h"

#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "platform/NetworkApi.h"

const wchar_t* const MODEM_MANUFACTURER = L"QUALCOMM INCORPORATED";

ModemController::ModemController()
    : resetRequested(0), connectionState(MBN_ACTIVATION_STATE_NONE), lastStateQuery(0), selectedDevice(nullptr),
      pendingConnectRequest(0), lastFailure{CONNECT_FAILURE_NONE, S_OK, WString()},
      pinTimeoutMs(PIN_COMPLETION_TIMEOUT_MS), workerRoutine(nullptr), workerContext(nullptr), tickClock(TickCount64)
{
}

ModemController::~ModemController() { selectedDevice = nullptr; }

void ModemController::Start()
{
    lastStateQuery = 0;
    resetRequested = 0;
    TheNetworkApi().Start(0);
    manager.SubscribeConnectionEvents();
    upload = PeriodCount();
    download = PeriodCount();
    lock.Initialize();
    SelectDevice();
    StartWorker();
}

int ModemController::StartWorker()
{
    wakeEvent.Create(0, 0);
    // The usage counter worker supplies its routine; without one there is nothing to run.
    if (!workerRoutine)
        return 0;
    return worker.Start(workerRoutine, workerContext ? workerContext : this, 0);
}

int ModemController::StopWorker(DWORD milliseconds)
{
    worker.RequestStop();
    wakeEvent.Set();
    // No lock is held here: the worker may need it to finish, and its posted messages and the
    // window traffic keep being dispatched while waiting.
    return worker.Join(milliseconds);
}

void ModemController::Stop()
{
    selectedDevice = nullptr;
    StopWorker(0);
    manager.UnsubscribeConnectionEvents();
    TheNetworkApi().Stop();
    lock.Delete();
}

void ModemController::SelectDevice()
{
    selectedDevice = nullptr;
    manager.Refresh();
    for (MbnDevice* device = manager.FirstDevice(); device; device = manager.NextDevice(device))
        if (device->manufacturer.CompareNoCase(MODEM_MANUFACTURER) == 0) {
            selectedDevice = device;
            return;
        }
}

ULONG ModemController::GetConnectionState()
{
    if (!selectedDevice || !selectedDevice->connection)
        return MBN_ACTIVATION_STATE_NONE;
    ULONGLONG now = tickClock();
    if (lastStateQuery == 0 || now - lastStateQuery > CONNECTION_STATE_MAX_AGE_MS) {
        // A failed query keeps the previous answer.
        selectedDevice->connection->GetState(&connectionState, nullptr);
        lastStateQuery = now;
    }
    return connectionState;
}

void ModemController::GetCounters(ULONGLONG* uploadBytes, ULONGLONG* downloadBytes, int* uploadKnown,
                                  int* downloadKnown)
{
    CriticalSectionLock hold(lock);
    if (uploadBytes)
        *uploadBytes = upload.Total();
    if (downloadBytes)
        *downloadBytes = download.Total();
    if (uploadKnown)
        *uploadKnown = upload.IsKnown();
    if (downloadKnown)
        *downloadKnown = download.IsKnown();
}

void ModemController::ResetCounters()
{
    CriticalSectionLock hold(lock);
    upload.StartPeriod();
    download.StartPeriod();
    resetRequested = 1;
    wakeEvent.Set();
}

void ModemController::WakeWorker() { wakeEvent.Set(); }

int SimCanConnect(ULONG readyState)
{
    switch (readyState) {
    case MBN_READY_STATE_SIM_NOT_INSERTED:
    case MBN_READY_STATE_BAD_SIM:
    case MBN_READY_STATE_FAILURE:
    case MBN_READY_STATE_NOT_ACTIVATED:
    case MBN_READY_STATE_NO_ESIM_PROFILE:
        return 0;
    default:
        return 1;
    }
}

SimPinState ReadSimPinState(const MbnDevice& device, DWORD timeoutMs, PinPrompt* busy)
{
    SimPinState state = {0,
                         device.readyState == MBN_READY_STATE_DEVICE_BLOCKED ? 1 : 0,
                         MBN_ATTEMPTS_REMAINING_UNKNOWN,
                         MBN_PIN_TYPE_PIN1,
                         MBN_PIN_LENGTH_UNKNOWN,
                         MBN_PIN_LENGTH_UNKNOWN};
    WString interfaceId(device.interfaceId);
    MBN_PIN_INFO info = {};
    if (busy)
        busy->ShowBusy(1);
    // Only what the dialog shows waits on this answer: a slow service does not hold the PIN up
    // for the whole time a request may take.
    state.known = QueryPinState(interfaceId, &info, timeoutMs < PIN_STATE_TIMEOUT_MS ? timeoutMs : PIN_STATE_TIMEOUT_MS,
                                PIN_WAIT_PUMPING);
    if (busy)
        busy->ShowBusy(0);
    if (state.known) {
        state.attemptsLeft = info.attemptsRemaining;
        if (info.pinState == MBN_PIN_STATE_UNBLOCK) {
            state.needsPuk = 1;
            state.pinType = info.pinType;
        }
        // No PIN attempt left: a PIN would only be refused.
        else if (info.pinState == MBN_PIN_STATE_ENTER && info.attemptsRemaining == 0)
            state.needsPuk = 1;
    }
    GetPinLengths(interfaceId, MBN_PIN_TYPE_PIN1, &state.minimumLength, &state.maximumLength);
    return state;
}

int AcceptConnectionClick(ULONGLONG now, ULONGLONG* lastClick)
{
    if (now - *lastClick <= CONNECTION_CLICK_INTERVAL_MS)
        return 0;
    *lastClick = now;
    return 1;
}

void ModemController::ChooseProfileName(const SettingsStore& settings, const MbnDevice& device, WString& name) const
{
    if (settings.Read(SETTING_USE_PROFILE) == 1) {
        settings.Read(SETTING_PROFILE, name);
        return;
    }
    if (device.profiles.FindProfile(PROVISIONED_PROFILE_NAME))
        name = PROVISIONED_PROFILE_NAME;
    else
        name.Format(PROVISIONED_PROFILE_FORMAT, static_cast<const wchar_t*>(device.simIccId));
}

ToggleOutcome ModemController::Fail(ConnectFailureReason reason, HRESULT status, const wchar_t* profileName)
{
    lastFailure.reason = reason;
    lastFailure.status = status;
    lastFailure.profileName = profileName ? profileName : L"";
    return TOGGLE_CONNECT_FAILED;
}

ToggleOutcome ModemController::ToggleConnection(const SettingsStore& settings, PinPrompt* prompt)
{
    MbnDevice* device = selectedDevice;
    if (!device || !device->connection)
        return TOGGLE_NOTHING;
    ULONG state = GetConnectionState();
    if (state == MBN_ACTIVATION_STATE_ACTIVATED) {
        device->connection->Disconnect();
        lastStateQuery = 0;
        return TOGGLE_DISCONNECT_REQUESTED;
    }
    if (state != MBN_ACTIVATION_STATE_DEACTIVATED && state != MBN_ACTIVATION_STATE_NONE)
        return TOGGLE_NOTHING;
    // Missing, bad or not activated: no profile and no PIN makes such a SIM connect.
    if (!SimCanConnect(device->readyState))
        return TOGGLE_SIM_UNUSABLE;

    int listed = device->profiles.ListProfiles();
    WString name;
    ChooseProfileName(settings, *device, name);
    MbnProfileEntry* entry = device->profiles.FindProfile(name);
    if (!entry) {
        if (!listed)
            return Fail(CONNECT_FAILURE_NO_PROFILES, S_OK, name);
        return Fail(settings.Read(SETTING_USE_PROFILE) == 1 ? CONNECT_FAILURE_OWN_PROFILE_MISSING
                                                            : CONNECT_FAILURE_MODEM_PROFILE_MISSING,
                    S_OK, name);
    }
    // The entry belongs to the device list, which a refresh may rebuild while the PIN is asked.
    WString profileName(entry->name);
    if (device->readyState == MBN_READY_STATE_DEVICE_LOCKED || device->readyState == MBN_READY_STATE_DEVICE_BLOCKED) {
        WString interfaceId(device->interfaceId);
        if (!prompt)
            return TOGGLE_NOTHING;
        SimPinState pinState = ReadSimPinState(*device, pinTimeoutMs, prompt);
        if (pinState.needsPuk) {
            // The prompt's copy of the program has said how it ended.
            if (prompt->UnblockSim(interfaceId) != UNBLOCK_DONE)
                return TOGGLE_NOTHING;
        } else {
            WString pin;
            prompt->SetPinLimits(pinState.attemptsLeft, pinState.minimumLength, pinState.maximumLength);
            if (!prompt->AskPin(pin)) {
                WipeText(pin);
                return TOGGLE_NOTHING;
            }
            // The PIN dialog keeps the main window's messages flowing, and its refresh replaces
            // every device record: go on only with the modem selected now, and only when it is
            // the same modem the PIN was asked for.
            device = selectedDevice;
            bool sameModem = device && device->connection && device->interfaceId.Compare(interfaceId) == 0;
            if (!sameModem) {
                WipeText(pin);
                return TOGGLE_NOTHING;
            }
            prompt->ShowBusy(1);
            PinResult entered = RunPinOperation(interfaceId, PIN_OPERATION_ENTER, MBN_PIN_TYPE_PIN1, pin, nullptr,
                                                pinTimeoutMs, PIN_WAIT_PUMPING);
            prompt->ShowBusy(0);
            // The PIN is not kept in memory longer than the request needs it.
            WipeText(pin);
            if (entered.outcome == PIN_OUTCOME_NO_ANSWER)
                return TOGGLE_PIN_NO_ANSWER;
            if (entered.outcome != PIN_OUTCOME_DONE)
                return TOGGLE_PIN_REJECTED;
        }
        device = selectedDevice;
        if (!device || !device->connection || device->interfaceId.Compare(interfaceId) != 0)
            return TOGGLE_NOTHING;
    }
    HRESULT refusal = S_OK;
    ULONG request = 0;
    lastStateQuery = 0;
    if (!device->connection->Connect(profileName, &request, &refusal))
        return Fail(refusal == S_OK ? CONNECT_FAILURE_NO_SERVICE : CONNECT_FAILURE_REFUSED, refusal, profileName);
    pendingConnectRequest = request;
    lastFailure.profileName = profileName;
    return TOGGLE_CONNECT_REQUESTED;
}

int ModemController::TakeConnectCompletion(ULONG requestId, HRESULT status)
{
    if (pendingConnectRequest == 0 || requestId != pendingConnectRequest)
        return 0;
    pendingConnectRequest = 0;
    lastStateQuery = 0;
    if (SUCCEEDED(status))
        return 0;
    WString profileName(lastFailure.profileName);
    Fail(CONNECT_FAILURE_NOT_CONNECTED, status, profileName);
    return 1;
}

int ModemController::SaveProfile(const wchar_t* name, const wchar_t* xml)
{
    MbnDevice* device = selectedDevice;
    if (!device)
        return 0;
    device->profiles.ListProfiles();
    MbnProfileEntry* entry = device->profiles.FindProfile(name);
    if (entry)
        return entry->Update(xml);
    return device->profiles.CreateProfile(xml);
}
