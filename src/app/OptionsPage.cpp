#include "app/OptionsPage.h"

#include "app/ModemController.h"
#include "mbn/MbnPin.h"
#include "ui/StringLoader.h"

OptionsPage::OptionsPage(PageContext& context, PinDialog& pinDialog) : context(context), pinDialog(pinDialog) {}

OptionsPage::~OptionsPage() {}

int OptionsPage::OnInitDialog()
{
    Refresh();
    return 1;
}

int OptionsPage::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_OPTIONS_TOGGLE_PIN) {
        TogglePin();
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

INT_PTR OptionsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (HandlePageBackground(window, message, wParam, context.ThemedPageBrush(), &result))
        return result;
    return DialogBase::WindowProc(message, wParam, lParam);
}

void OptionsPage::Refresh()
{
    if (!window)
        return;
    MbnDevice* device = context.Controller().SelectedDevice();
    StringLoader& strings = context.Strings();
    // A blocked SIM takes no PIN: the one thing to offer is its unblocking.
    if (device && device->readyState == MBN_READY_STATE_DEVICE_BLOCKED) {
        SetItemText(IDC_OPTIONS_TEXT, strings.Load(IDS_UNBLOCK_EXPLANATION));
        SetItemText(IDC_OPTIONS_TOGGLE_PIN, strings.Load(IDS_UNBLOCK_SIM));
        EnableItem(IDC_OPTIONS_TOGGLE_PIN, TRUE);
        return;
    }
    bool protectedByPin = device && GetPinMode(*device) == MBN_PIN_MODE_ENABLED;
    SetItemText(IDC_OPTIONS_TEXT, strings.Load(protectedByPin ? IDS_REMOVE_PIN_EXPLANATION : IDS_USE_PIN_EXPLANATION));
    SetItemText(IDC_OPTIONS_TOGGLE_PIN, strings.Load(protectedByPin ? IDS_REMOVE_PIN : IDS_USE_PIN));
    EnableItem(IDC_OPTIONS_TOGGLE_PIN, device ? TRUE : FALSE);
}

int OptionsPage::SameModem(const WString& interfaceId, MbnDevice** device)
{
    *device = context.Controller().SelectedDevice();
    return *device && (*device)->interfaceId.Compare(interfaceId) == 0 ? 1 : 0;
}

void OptionsPage::TogglePin()
{
    ModemController& controller = context.Controller();
    MbnDevice* device = controller.SelectedDevice();
    if (!window || !device)
        return;
    PinPrompt& prompt = context.SimPrompt();
    // The main window keeps refreshing while the prompt is up, and every refresh replaces the
    // device records: only the same modem may get the PIN afterwards.
    WString interfaceId(device->interfaceId);
    SimPinState pinState = ReadSimPinState(*device, controller.PinTimeout(), &prompt);
    if (pinState.needsPuk) {
        prompt.UnblockSim(interfaceId);
        Refresh();
        return;
    }
    if (!SameModem(interfaceId, &device)) {
        Refresh();
        return;
    }
    pinDialog.SetAttemptsLeft(pinState.attemptsLeft);
    pinDialog.SetLengthRange(pinState.minimumLength, pinState.maximumLength);
    if (pinDialog.Ask(instance, window) != 1) {
        pinDialog.WipePin();
        return;
    }
    if (!SameModem(interfaceId, &device)) {
        pinDialog.WipePin();
        Refresh();
        return;
    }
    // Read again: the mode may have changed while the prompt was up.
    bool disabling = GetPinMode(*device) == MBN_PIN_MODE_ENABLED;
    prompt.ShowBusy(1);
    PinResult result = RunPinOperation(interfaceId, disabling ? PIN_OPERATION_DISABLE : PIN_OPERATION_ENABLE,
                                       MBN_PIN_TYPE_PIN1, pinDialog.Pin(), nullptr, controller.PinTimeout(),
                                       PIN_WAIT_PUMPING);
    prompt.ShowBusy(0);
    pinDialog.WipePin();
    UINT message = 0;
    if (result.outcome == PIN_OUTCOME_NO_ANSWER)
        message = IDS_PIN_NO_ANSWER;
    else if (result.outcome != PIN_OUTCOME_DONE)
        message = disabling ? IDS_CANNOT_REMOVE_PIN : IDS_CANNOT_ENABLE_PIN;
    if (message)
        MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s", context.Strings().Load(message));
    Refresh();
}
