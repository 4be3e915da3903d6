// Unblocking a SIM with its PUK. The service lets only an administrator unblock, and the program
// runs as a standard user: the program starts a copy of itself with administrator rights (the
// switch /unblock-sim and the modem's interface id on its command line, never a PUK or a PIN),
// which asks for the PUK and the new PIN itself, sends the request, tells the user how it ended
// and reports that as its exit code (an UnblockOutcome).
#pragma once

#include <windows.h>

#include "app/ModemController.h"
#include "text/WString.h"

class StringLoader;

extern const wchar_t* const UNBLOCK_SWITCH;  // "/unblock-sim"

// 1 with the interface id when the command line (as GetCommandLineW gives it, the program's own
// path first) asks for the unblock copy: the switch, then the id, quoted or not.
int ParseUnblockSwitch(const wchar_t* commandLine, WString& interfaceId);

// The first copy's side: starts the elevated copy for the modem `interfaceId` and waits for it
// while the window repaints and takes no input (`busy`); its outcome. A refused elevation is
// UNBLOCK_NOT_STARTED, and the user is told so over `owner`.
UnblockOutcome UnblockInElevatedCopy(HWND owner, const wchar_t* interfaceId, PinPrompt* busy, StringLoader& strings);

// The elevated copy's side: the whole unblock of the SIM of `interfaceId`, with its dialog; the
// process's exit code.
int RunSimUnblock(HINSTANCE instance, const wchar_t* interfaceId, StringLoader& strings);
