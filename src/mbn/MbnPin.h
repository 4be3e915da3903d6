// The SIM's PIN1 through the Mobile Broadband service: whether protection is on, switching it on
// and off, entering the PIN of a locked SIM, which PIN the SIM waits for with the attempts left,
// and unblocking a blocked SIM with its PUK. The service answers PIN requests later, on its own
// thread; each operation here waits a bounded time for that answer.
#pragma once

#include <windows.h>

#include "mbn/MbnDevice.h"
#include "mbn/MbnEventSinks.h"

enum PinOperationKind
{
    PIN_OPERATION_ENABLE = 0,
    PIN_OPERATION_DISABLE = 1,
    PIN_OPERATION_ENTER = 2,
    PIN_OPERATION_UNBLOCK = 3  // the PUK as the PIN, with the new PIN
};

// How long a PIN request may take before it counts as failed.
const DWORD PIN_COMPLETION_TIMEOUT_MS = 10000;

// How a PIN request ended.
enum PinOutcome
{
    PIN_OUTCOME_FAILED = 0,    // refused at once, or the service reported a failure (a wrong PIN)
    PIN_OUTCOME_DONE = 1,      // the service reported success
    PIN_OUTCOME_NO_ANSWER = 2  // taken by the service, but no answer came within the time
};

struct PinResult
{
    PinOutcome outcome;
    PinAnswer answer;  // what the completion said, when one came (answer.hasInfo: with the PIN information)
};

// How a PIN call waits for the service's answer: the user-interface thread keeps its window
// messages flowing (the window repaints), any other thread simply waits.
enum PinWait
{
    PIN_WAIT_PLAIN = 0,
    PIN_WAIT_PUMPING = 1
};

// The device's PIN1 mode (MBN_PIN_MODE: 1 enabled, 2 disabled); 1 whenever it cannot be read.
ULONG GetPinMode(const MbnDevice& device);

// Sends the request of `kind` on the PIN of `pinType` of the modem `interfaceId` (`pin` as typed;
// for an unblock the PUK, with `newPin`) and waits up to `timeoutMs` for the service's answer.
PinResult RunPinOperation(const wchar_t* interfaceId, int kind, MBN_PIN_TYPE pinType, const wchar_t* pin,
                          const wchar_t* newPin, DWORD timeoutMs, PinWait wait);

// The PIN1 request of `kind` with a plain wait: 1 only when the service reported success in
// time; 0 for a refused request (no wait), a failed completion, no completion in time, or a kind
// other than enable, disable and enter.
int PinOperation(const MbnDevice& device, int kind, const wchar_t* pin, DWORD timeoutMs = PIN_COMPLETION_TIMEOUT_MS);

// Asks the service which PIN the SIM waits for and how many attempts are left: 1 with `info`
// when it answered with success within `timeoutMs`, else 0.
int QueryPinState(const wchar_t* interfaceId, MBN_PIN_INFO* info, DWORD timeoutMs, PinWait wait);

// The service's lengths for the PIN of `pinType`; MBN_PIN_LENGTH_UNKNOWN where it does not tell.
void GetPinLengths(const wchar_t* interfaceId, MBN_PIN_TYPE pinType, ULONG* minimum, ULONG* maximum);
