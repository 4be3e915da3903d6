// The Options tab (template IDD_OPTIONS_PAGE): whether the SIM is protected by a PIN, and the one
// button that removes or adds that protection after asking for the PIN.
#pragma once

#include <windows.h>

#include "app/PageContext.h"
#include "app/PinDialog.h"
#include "core/DialogBase.h"
#include "mbn/MbnDevice.h"
#include "resource.h"

class OptionsPage : public DialogBase
{
public:
    OptionsPage(PageContext& context, PinDialog& pinDialog);
    ~OptionsPage() override;

    // Shows the PIN mode of the selected modem ("Remove SIM PIN" also when it cannot be read).
    void Refresh();
    // Asks for the PIN and switches the protection of the selected modem's SIM.
    void TogglePin();

protected:
    int OnInitDialog() override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;
    INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // 1 when the selected modem is still the one of `interfaceId` (`device` is it, or null).
    int SameModem(const WString& interfaceId, MbnDevice** device);

    PageContext& context;
    PinDialog& pinDialog;
};
