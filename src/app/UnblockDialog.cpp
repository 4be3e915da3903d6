#include "app/UnblockDialog.h"

#include "app/PageContext.h"
#include "app/PinRules.h"
#include "mbn/MbnApi.h"
#include "ui/VersionResources.h"

UnblockDialog::UnblockDialog(StringLoader& strings) : strings(strings) { ForgetSettings(); }

UnblockDialog::~UnblockDialog() { WipeSecrets(); }

void UnblockDialog::WipeSecrets()
{
    WipeText(puk);
    WipeText(newPin);
}

void UnblockDialog::ForgetSettings()
{
    attemptsLeft = MBN_ATTEMPTS_REMAINING_UNKNOWN;
    minimumLength = MBN_PIN_LENGTH_UNKNOWN;
    maximumLength = MBN_PIN_LENGTH_UNKNOWN;
}

INT_PTR UnblockDialog::Ask(HINSTANCE module, HWND owner)
{
    INT_PTR result = RunModal(module, IDD_UNBLOCK_DIALOG, 0, owner);
    ForgetSettings();
    return result;
}

int UnblockDialog::CanConfirm(const wchar_t* pukText, const wchar_t* pinText, const wchar_t* confirmationText) const
{
    return CanConfirmUnblock(pukText, pinText, confirmationText, minimumLength, maximumLength, attemptsLeft);
}

int UnblockDialog::OnInitDialog()
{
    SetIcons(IDI_APPLICATION_ICON);
    VersionReader version;
    SetWindowTitle(version.FormatVersionTitle(APPLICATION_NAME, instance));
    SetItemText(IDC_UNBLOCK_TEXT, strings.Load(IDS_SIM_BLOCKED_EXPLANATION));
    SetItemText(IDC_UNBLOCK_PUK_LABEL, strings.Load(IDS_PUK_LABEL));
    SetItemText(IDC_UNBLOCK_NEW_PIN_LABEL, strings.Load(IDS_NEW_PIN_LABEL));
    SetItemText(IDC_UNBLOCK_CONFIRM_LABEL, strings.Load(IDS_CONFIRM_NEW_PIN_LABEL));
    SetItemText(IDC_UNBLOCK_MISMATCH, strings.Load(IDS_NEW_PINS_DIFFER));
    SetItemText(IDC_UNBLOCK_OK, strings.Load(IDS_OK));
    SetItemText(IDC_UNBLOCK_CANCEL, strings.Load(IDS_CANCEL));

    WString line = AttemptsLeftLine(strings, attemptsLeft);
    SetItemText(IDC_UNBLOCK_ATTEMPTS, line);
    ShowItem(IDC_UNBLOCK_ATTEMPTS, !line.IsEmpty());
    SetItemText(IDC_UNBLOCK_WARNING, IsLastAttempt(attemptsLeft) ? strings.Load(IDS_PUK_LAST_ATTEMPT) : L"");
    ShowItem(IDC_UNBLOCK_WARNING, IsLastAttempt(attemptsLeft));

    ULONG longestPin = ResolvePinLengthRange(minimumLength, maximumLength).maximum;
    pukEdit.Attach(GetItemWindow(IDC_UNBLOCK_PUK), PUK_LENGTH);
    newPinEdit.Attach(GetItemWindow(IDC_UNBLOCK_NEW_PIN), longestPin);
    confirmEdit.Attach(GetItemWindow(IDC_UNBLOCK_CONFIRM), longestPin);
    ShowState();
    // Return in an edit confirms.
    SendMessageW(window, DM_SETDEFID, IDC_UNBLOCK_OK, 0);
    return 1;
}

void UnblockDialog::ShowState()
{
    EnableItem(IDC_UNBLOCK_OK, CanConfirm(pukEdit.Text(), newPinEdit.Text(), confirmEdit.Text()));
    ShowItem(IDC_UNBLOCK_MISMATCH, NewPinsDiffer(newPinEdit.Text(), confirmEdit.Text(), minimumLength, maximumLength));
}

int UnblockDialog::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE &&
        (id == IDC_UNBLOCK_PUK || id == IDC_UNBLOCK_NEW_PIN || id == IDC_UNBLOCK_CONFIRM)) {
        SecretDigitsEdit& changed = id == IDC_UNBLOCK_PUK       ? pukEdit
                                    : id == IDC_UNBLOCK_NEW_PIN ? newPinEdit
                                                                : confirmEdit;
        changed.OnChange();
        ShowState();
        return 1;
    }
    // IDOK is what the dialog manager sends for Return when no default button is known.
    if (id == IDC_UNBLOCK_OK || id == IDOK) {
        // Return or a click that reaches a disabled OK still takes nothing the SIM would refuse.
        if (CanConfirm(pukEdit.Text(), newPinEdit.Text(), confirmEdit.Text()))
            Close(1);
        return 1;
    }
    if (id == IDC_UNBLOCK_CANCEL) {
        Close(0);
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

int UnblockDialog::OnClosing(INT_PTR result)
{
    if (result == 1) {
        WipeSecrets();
        WString confirmation;
        GetItemText(IDC_UNBLOCK_PUK, puk);
        GetItemText(IDC_UNBLOCK_NEW_PIN, newPin);
        GetItemText(IDC_UNBLOCK_CONFIRM, confirmation);
        int confirmed = CanConfirm(puk, newPin, confirmation);
        WipeText(confirmation);
        if (!confirmed) {
            WipeSecrets();
            return 0;
        }
    }
    // The edits' own copies are overwritten in place before their windows go, confirmed or not.
    pukEdit.Wipe();
    newPinEdit.Wipe();
    confirmEdit.Wipe();
    return 1;
}
