#include "app/PinDialog.h"

#include "app/PageContext.h"
#include "app/PinRules.h"
#include "mbn/MbnApi.h"
#include "ui/VersionResources.h"

PinDialog::PinDialog(StringLoader& strings) : strings(strings) { ForgetSettings(); }

PinDialog::~PinDialog() { WipePin(); }

void PinDialog::ForgetSettings()
{
    attemptsLeft = MBN_ATTEMPTS_REMAINING_UNKNOWN;
    minimumLength = MBN_PIN_LENGTH_UNKNOWN;
    maximumLength = MBN_PIN_LENGTH_UNKNOWN;
}

INT_PTR PinDialog::Ask(HINSTANCE module, HWND owner)
{
    INT_PTR result = RunModal(module, IDD_PIN_DIALOG, 0, owner);
    ForgetSettings();
    return result;
}

int PinDialog::CanConfirm(const wchar_t* text) const
{
    return CanConfirmPin(text, minimumLength, maximumLength, attemptsLeft);
}

int PinDialog::OnInitDialog()
{
    SetIcons(IDI_APPLICATION_ICON);
    VersionReader version;
    SetWindowTitle(version.FormatVersionTitle(APPLICATION_NAME, instance));
    SetItemText(IDC_PIN_PROMPT, strings.Load(IDS_ENTER_PIN));
    SetItemText(IDC_PIN_OK, strings.Load(IDS_OK));
    SetItemText(IDC_PIN_CANCEL, strings.Load(IDS_CANCEL));

    WString line = AttemptsLeftLine(strings, attemptsLeft);
    SetItemText(IDC_PIN_ATTEMPTS, line);
    ShowItem(IDC_PIN_ATTEMPTS, !line.IsEmpty());
    SetItemText(IDC_PIN_WARNING, IsLastAttempt(attemptsLeft) ? strings.Load(IDS_PIN_LAST_ATTEMPT) : L"");
    ShowItem(IDC_PIN_WARNING, IsLastAttempt(attemptsLeft));

    edit.Attach(GetItemWindow(IDC_PIN_EDIT), ResolvePinLengthRange(minimumLength, maximumLength).maximum);
    EnableItem(IDC_PIN_OK, FALSE);
    // Return in the edit confirms.
    SendMessageW(window, DM_SETDEFID, IDC_PIN_OK, 0);
    return 1;
}

int PinDialog::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (id == IDC_PIN_EDIT && HIWORD(wParam) == EN_CHANGE) {
        edit.OnChange();
        EnableItem(IDC_PIN_OK, CanConfirm(edit.Text()));
        return 1;
    }
    // IDOK is what the dialog manager sends for Return when no default button is known.
    if (id == IDC_PIN_OK || id == IDOK) {
        // Return or a click that reaches a disabled OK still takes nothing the SIM would refuse.
        if (CanConfirm(edit.Text()))
            Close(1);
        return 1;
    }
    if (id == IDC_PIN_CANCEL) {
        Close(0);
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

int PinDialog::OnClosing(INT_PTR result)
{
    if (result == 1) {
        WipePin();
        GetItemText(IDC_PIN_EDIT, pin);
        if (!CanConfirm(pin)) {
            WipePin();
            return 0;
        }
    }
    // The edit's own copy is overwritten in place before its window goes, confirmed or not.
    edit.Wipe();
    return 1;
}
