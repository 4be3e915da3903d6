#include "app/SimUnblock.h"

#include "app/PageContext.h"
#include "app/UnblockDialog.h"
#include "core/DialogBase.h"
#include "core/SyncEvent.h"
#include "mbn/MbnPin.h"
#include "platform/Handles.h"
#include "platform/NetworkApi.h"
#include "sysinfo/Shell.h"
#include "ui/StringLoader.h"
#include "resource.h"

const wchar_t* const UNBLOCK_SWITCH = L"/unblock-sim";

namespace {

const wchar_t* SkipBlanks(const wchar_t* at)
{
    while (*at == L' ' || *at == L'\t')
        ++at;
    return at;
}

// One argument at `at` (quotes around it dropped) into `argument`; the position after it.
const wchar_t* NextArgument(const wchar_t* at, WString& argument)
{
    argument = L"";
    at = SkipBlanks(at);
    bool quoted = false;
    for (; *at; ++at) {
        if (*at == L'"')
            quoted = !quoted;
        else if (!quoted && (*at == L' ' || *at == L'\t'))
            break;
        else
            argument.AppendChar(*at);
    }
    return at;
}

}  // namespace

int ParseUnblockSwitch(const wchar_t* commandLine, WString& interfaceId)
{
    interfaceId = L"";
    if (!commandLine)
        return 0;
    WString argument;
    const wchar_t* at = NextArgument(commandLine, argument);  // the program itself
    at = NextArgument(at, argument);
    if (argument.CompareNoCase(UNBLOCK_SWITCH) != 0)
        return 0;
    NextArgument(at, interfaceId);
    return interfaceId.IsEmpty() ? 0 : 1;
}

UnblockOutcome UnblockInElevatedCopy(HWND owner, const wchar_t* interfaceId, PinPrompt* busy, StringLoader& strings)
{
    wchar_t program[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, program, sizeof(program) / sizeof(program[0]));
    if (length == 0 || length >= sizeof(program) / sizeof(program[0]))
        return UNBLOCK_NOT_STARTED;
    WString parameters;
    parameters.Format(L"%s \"%s\"", UNBLOCK_SWITCH, interfaceId ? interfaceId : L"");
    DWORD error = ERROR_SUCCESS;
    KernelHandle process(ShellStartElevated(owner, program, parameters, &error));
    if (!process) {
        MessageBoxF(owner, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_UNBLOCK_NOT_STARTED));
        return UNBLOCK_NOT_STARTED;
    }
    // The copy asks the user and talks to the SIM; this window shows it is busy meanwhile.
    if (busy)
        busy->ShowBusy(1);
    SyncEvent ended;
    ended.Attach(process.Get());
    while (!ended.WaitPumping(INFINITE)) {
        // A WM_QUIT posted again for the caller's loop: the copy still answers for itself.
        if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0)
            break;
        Sleep(10);
    }
    if (busy)
        busy->ShowBusy(0);
    DWORD code = UNBLOCK_FAILED;
    if (!GetExitCodeProcess(process.Get(), &code) || code > UNBLOCK_NOT_STARTED)
        code = UNBLOCK_FAILED;
    return static_cast<UnblockOutcome>(code);
}

int RunSimUnblock(HINSTANCE instance, const wchar_t* interfaceId, StringLoader& strings)
{
    NetworkApi& network = TheNetworkApi();
    network.Start(0);
    // Only the service's answer says whether the SIM waits for its PUK.
    MbnDevice device;
    device.interfaceId = interfaceId ? interfaceId : L"";
    device.readyState = MBN_READY_STATE_OFF;
    UnblockDialog dialog(strings);
    int outcome = UNBLOCK_FAILED;
    for (;;) {
        SimPinState state = ReadSimPinState(device, PIN_COMPLETION_TIMEOUT_MS, nullptr);
        if (state.known && !state.needsPuk) {
            outcome = UNBLOCK_NOT_BLOCKED;
            break;
        }
        if (state.known && state.attemptsLeft == 0) {
            MessageBoxF(nullptr, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_SIM_DEAD));
            outcome = UNBLOCK_FAILED;
            break;
        }
        dialog.SetAttemptsLeft(state.attemptsLeft);
        dialog.SetLengthRange(state.minimumLength, state.maximumLength);
        if (dialog.Ask(instance, nullptr) != 1) {
            dialog.WipeSecrets();
            outcome = UNBLOCK_CANCELLED;
            break;
        }
        PinResult result = RunPinOperation(device.interfaceId, PIN_OPERATION_UNBLOCK, state.pinType, dialog.Puk(),
                                           dialog.NewPin(), PIN_COMPLETION_TIMEOUT_MS, PIN_WAIT_PLAIN);
        dialog.WipeSecrets();
        if (result.outcome == PIN_OUTCOME_DONE) {
            MessageBoxF(nullptr, MB_ICONINFORMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_SIM_UNBLOCKED));
            outcome = UNBLOCK_DONE;
            break;
        }
        if (result.outcome == PIN_OUTCOME_NO_ANSWER) {
            MessageBoxF(nullptr, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_PIN_NO_ANSWER));
            outcome = UNBLOCK_NO_ANSWER;
            break;
        }
        // A wrong PUK: asked again, with the attempts that are left now.
        MessageBoxF(nullptr, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", strings.Load(IDS_PUK_NOT_CORRECT));
    }
    network.Stop();
    return outcome;
}
