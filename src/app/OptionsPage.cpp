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
    if (id == IDC_OPTIONS_TOGGLE_PIN)
    {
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
    bool protectedByPin = device && GetPinMode(*device) == MBN_PIN_MODE_ENABLED;
    StringLoader& strings = context.Strings();
    SetItemText(IDC_OPTIONS_TEXT, strings.Load(protectedByPin ? IDS_REMOVE_PIN_EXPLANATION : IDS_USE_PIN_EXPLANATION));
    SetItemText(IDC_OPTIONS_TOGGLE_PIN, strings.Load(protectedByPin ? IDS_REMOVE_PIN : IDS_USE_PIN));
    EnableItem(IDC_OPTIONS_TOGGLE_PIN, device ? TRUE : FALSE);
}

void OptionsPage::TogglePin()
{
    ModemController& controller = context.Controller();
    MbnDevice* device = controller.SelectedDevice();
    if (!window || !device)
        return;
    // The main window keeps refreshing while the prompt is up, and every refresh replaces the
    // device records: only the same modem may get the PIN afterwards.
    WString interfaceId(device->interfaceId);
    if (pinDialog.Ask(instance, window) != 1)
    {
        pinDialog.WipePin();
        return;
    }
    device = controller.SelectedDevice();
    if (!device || device->interfaceId.Compare(interfaceId) != 0)
    {
        pinDialog.WipePin();
        Refresh();
        return;
    }
    // Read again: the mode may have changed while the prompt was up.
    bool disabling = GetPinMode(*device) == MBN_PIN_MODE_ENABLED;
    int done = PinOperation(*device, disabling ? PIN_OPERATION_DISABLE : PIN_OPERATION_ENABLE, pinDialog.Pin(),
                            controller.PinTimeout());
    pinDialog.WipePin();
    if (!done)
        MessageBoxF(window, MB_ICONEXCLAMATION, APPLICATION_NAME, L"%s",
                    context.Strings().Load(disabling ? IDS_CANNOT_REMOVE_PIN : IDS_CANNOT_ENABLE_PIN));
    Refresh();
}
