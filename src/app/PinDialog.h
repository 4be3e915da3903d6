// The modal PIN prompt (template IDD_PIN_DIALOG), one object shared by the Options page and the
// connect action of a locked SIM. The PIN is kept only until the caller has used it and wiped it.
#pragma once

#include <windows.h>

#include "core/DialogBase.h"
#include "text/WString.h"
#include "ui/StringLoader.h"
#include "resource.h"

class PinDialog : public DialogBase
{
public:
    explicit PinDialog(StringLoader& strings);
    ~PinDialog() override;

    // Runs the prompt modally over `owner`; 1 when the user confirmed, and Pin() holds the PIN.
    INT_PTR Ask(HINSTANCE module, HWND owner);
    const WString& Pin() const { return pin; }
    // Overwrites the PIN once the operation that needed it is over.
    void WipePin() { WipeText(pin); }

protected:
    int OnInitDialog() override;
    int OnClosing(INT_PTR result) override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    StringLoader& strings;
    WString pin;
};
