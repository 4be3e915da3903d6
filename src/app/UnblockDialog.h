// The modal prompt of a blocked SIM (template IDD_UNBLOCK_DIALOG): the PUK and a new PIN typed
// twice. OK takes only what the SIM could accept (PinRules): a wrong form would waste one of the
// PUK's attempts, and the SIM stops working for good after the last. The secrets are kept only
// until the caller has used them and wiped them.
#pragma once

#include <windows.h>

#include "app/SecretDigitsEdit.h"
#include "core/DialogBase.h"
#include "text/WString.h"
#include "ui/StringLoader.h"
#include "resource.h"

class UnblockDialog : public DialogBase
{
public:
    explicit UnblockDialog(StringLoader& strings);
    ~UnblockDialog() override;

    // Runs the prompt modally over `owner`; 1 when the user confirmed, and Puk() and NewPin()
    // hold what was typed. What the setters below gave applies to this one run and is forgotten
    // after it.
    INT_PTR Ask(HINSTANCE module, HWND owner);
    const WString& Puk() const { return puk; }
    const WString& NewPin() const { return newPin; }
    // Overwrites the PUK and the new PIN once the operation that needed them is over.
    void WipeSecrets();

    // The attempts the SIM has left for its PUK (MBN_ATTEMPTS_REMAINING_UNKNOWN: no line). The
    // prompt says how many, warns at the last one and takes nothing when none is left.
    void SetAttemptsLeft(ULONG attempts) { attemptsLeft = attempts; }
    // The service's own limits for the new PIN (MBN_PIN_LENGTH_UNKNOWN for either: 4 or 8); see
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
    int CanConfirm(const wchar_t* pukText, const wchar_t* pinText, const wchar_t* confirmationText) const;
    void ShowState();
    void ForgetSettings();

    StringLoader& strings;
    WString puk;
    WString newPin;
    SecretDigitsEdit pukEdit;
    SecretDigitsEdit newPinEdit;
    SecretDigitsEdit confirmEdit;
    ULONG attemptsLeft;
    ULONG minimumLength;
    ULONG maximumLength;
};
