#include "app/ModemController.h"

#include "core/Clock.h"
#include "platform/NetworkApi.h"

const wchar_t* const MODEM_MANUFACTURER = L"QUALCOMM INCORPORATED";

ModemController::ModemController()
    : uploadBytes(0), downloadBytes(0), resetRequested(0), connectionState(MBN_ACTIVATION_STATE_NONE),
      lastStateQuery(0), selectedDevice(nullptr), workerRoutine(nullptr), tickClock(TickCount64)
{
}

ModemController::~ModemController() { selectedDevice = nullptr; }

void ModemController::Start()
{
    lastStateQuery = 0;
    resetRequested = 0;
    TheNetworkApi().Start(0);
    SubscribeConnectionEvents();
    uploadBytes = 0;
    downloadBytes = 0;
    lock.Initialize();
    SelectDevice();
    wakeEvent.Create(0, 0);
    // The usage counter worker supplies its routine; without one there is nothing to run.
    if (workerRoutine)
        worker.Start(workerRoutine, this, 0);
}

void ModemController::Stop()
{
    selectedDevice = nullptr;
    worker.RequestStop();
    wakeEvent.Set();
    // No lock is held here: the worker may need it to finish, and its posted messages and the
    // window traffic keep being dispatched while waiting.
    if (worker.IsRunning())
        worker.Join(0);
    UnsubscribeConnectionEvents();
    TheNetworkApi().Stop();
    lock.Delete();
}

void ModemController::SelectDevice()
{
    selectedDevice = nullptr;
    Refresh();
    for (MbnDevice* device = FirstDevice(); device; device = NextDevice(device))
        if (device->manufacturer.CompareNoCase(MODEM_MANUFACTURER) == 0)
        {
            selectedDevice = device;
            return;
        }
}

ULONG ModemController::GetConnectionState()
{
    if (!selectedDevice || !selectedDevice->connection)
        return MBN_ACTIVATION_STATE_NONE;
    ULONGLONG now = tickClock();
    if (lastStateQuery == 0 || now - lastStateQuery > CONNECTION_STATE_MAX_AGE_MS)
    {
        // A failed query keeps the previous answer.
        selectedDevice->connection->GetState(&connectionState, nullptr);
        lastStateQuery = now;
    }
    return connectionState;
}

void ModemController::GetCounters(ULONGLONG* upload, ULONGLONG* download)
{
    CriticalSectionLock hold(lock);
    if (upload)
        *upload = uploadBytes;
    if (download)
        *download = downloadBytes;
}

void ModemController::ResetCounters()
{
    CriticalSectionLock hold(lock);
    uploadBytes = 0;
    downloadBytes = 0;
    resetRequested = 1;
    wakeEvent.Set();
}

void ModemController::WakeWorker() { wakeEvent.Set(); }
