// The SIM's PIN1 through the Mobile Broadband service: whether protection is on, switching it on
// and off, and entering the PIN of a locked SIM. The service answers PIN requests later, on its
// own thread; each operation here waits a bounded time for that answer.
#pragma once

#include <windows.h>

#include "mbn/MbnDevice.h"

enum PinOperationKind
{
    PIN_OPERATION_ENABLE = 0,
    PIN_OPERATION_DISABLE = 1,
    PIN_OPERATION_ENTER = 2
};

// How long a PIN request may take before it counts as failed.
const DWORD PIN_COMPLETION_TIMEOUT_MS = 10000;

// The device's PIN1 mode (MBN_PIN_MODE: 1 enabled, 2 disabled); 1 whenever it cannot be read.
ULONG GetPinMode(const MbnDevice& device);

// Sends the request of `kind` with the PIN as typed and waits up to `timeoutMs` for the service's
// completion. 1 only when the service reported success in time; 0 for a refused request (no
// wait), a failed completion, no completion in time, or any kind other than the three above.
int PinOperation(const MbnDevice& device, int kind, const wchar_t* pin, DWORD timeoutMs = PIN_COMPLETION_TIMEOUT_MS);
