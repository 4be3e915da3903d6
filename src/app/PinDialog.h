// The modal PIN prompt (template IDD_PIN_DIALOG), one object shared by the Options page and the
// connect action of a locked SIM. The PIN is kept only until the caller has used it and wiped it.
// OK takes only a PIN the SIM could accept (PinRules), so a prompt never wastes an attempt on a
// text of the wrong form.
#pragma once

#include <windows.h>

#include "app/SecretDigitsEdit.h"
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
    // What the setters below gave applies to this one run and is forgotten after it.
    INT_PTR Ask(HINSTANCE module, HWND owner);
    const WString& Pin() const { return pin; }
    // Overwrites the PIN once the operation that needed it is over.
    void WipePin() { WipeText(pin); }

    // The attempts the SIM has left for this PIN (MBN_ATTEMPTS_REMAINING_UNKNOWN: no line). The
    // prompt says how many, warns at the last one and takes nothing when none is left.
    void SetAttemptsLeft(ULONG attempts) { attemptsLeft = attempts; }
    // The service's own PIN length limits (MBN_PIN_LENGTH_UNKNOWN for either: 4 or 8); see
    // ResolvePinLengthRange.
    void SetLengthRange(ULONG minimum, ULONG maximum)
    {
        minimumLength = minimum;
        maximumLength = maximum;
    }

protected:
    int OnInitDialog() override;
    int OnClosing(INT_PTR result) override;
    int OnCommand(int id, WPARAM wParam, LPARAM lParam) override;

private:
    int CanConfirm(const wchar_t* text) const;
    void ForgetSettings();

    StringLoader& strings;
    WString pin;
    SecretDigitsEdit edit;
    ULONG attemptsLeft;
    ULONG minimumLength;
    ULONG maximumLength;
};
