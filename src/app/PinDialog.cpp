#include "app/PinDialog.h"

#include "app/PageContext.h"
#include "ui/VersionResources.h"

PinDialog::PinDialog(StringLoader& strings) : strings(strings) {}

PinDialog::~PinDialog() { WipePin(); }

INT_PTR PinDialog::Ask(HINSTANCE module, HWND owner) { return RunModal(module, IDD_PIN_DIALOG, 0, owner); }

int PinDialog::OnInitDialog()
{
    SetIcons(IDI_APPLICATION_ICON);
    VersionReader version;
    SetWindowTitle(version.FormatVersionTitle(APPLICATION_NAME, instance));
    SetItemText(IDC_PIN_PROMPT, strings.Load(IDS_ENTER_PIN));
    SetItemText(IDC_PIN_OK, strings.Load(IDS_OK));
    SetItemText(IDC_PIN_CANCEL, strings.Load(IDS_CANCEL));
    SetItemText(IDC_PIN_EDIT, L"");
    // Return in the edit confirms.
    SendMessageW(window, DM_SETDEFID, IDC_PIN_OK, 0);
    return 1;
}

int PinDialog::OnCommand(int id, WPARAM wParam, LPARAM lParam)
{
    // IDOK is what the dialog manager sends for Return when no default button is known.
    if (id == IDC_PIN_OK || id == IDOK)
    {
        Close(1);
        return 1;
    }
    if (id == IDC_PIN_CANCEL)
    {
        Close(0);
        return 1;
    }
    return DialogBase::OnCommand(id, wParam, lParam);
}

int PinDialog::OnClosing(INT_PTR result)
{
    if (result == 1)
    {
        WipePin();
        GetItemText(IDC_PIN_EDIT, pin);
    }
    // The edit's own copy is overwritten in place before its window goes, confirmed or not.
    HWND edit = GetItemWindow(IDC_PIN_EDIT);
    int length = edit ? GetWindowTextLengthW(edit) : 0;
    if (length > 0)
    {
        WString filler(static_cast<unsigned>(length) + 1);
        for (int i = 0; i < length; ++i)
            filler.AppendChar(L'0');
        SetWindowTextW(edit, filler);
        SetWindowTextW(edit, L"");
    }
    return 1;
}
