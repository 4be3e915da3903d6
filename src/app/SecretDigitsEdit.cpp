#include "app/SecretDigitsEdit.h"

#include "app/PinRules.h"

SecretDigitsEdit::SecretDigitsEdit() : edit(nullptr), maximumLength(0), restoring(false) {}

SecretDigitsEdit::~SecretDigitsEdit() { WipeText(accepted); }

void SecretDigitsEdit::Attach(HWND control, ULONG maximum)
{
    edit = control;
    maximumLength = maximum;
    WipeText(accepted);
    restoring = true;
    if (edit)
        SetWindowTextW(edit, L"");
    restoring = false;
}

void SecretDigitsEdit::OnChange()
{
    if (!edit || restoring)
        return;
    int length = GetWindowTextLengthW(edit);
    WString text(static_cast<unsigned>(length > 0 ? length : 0) + 2);
    if (text.Text() && length > 0)
        GetWindowTextW(edit, text.Text(), static_cast<int>(text.Capacity()));
    text.UpdateLength();
    if (IsAcceptableEntry(text, maximumLength)) {
        WipeText(accepted);
        accepted = text;
    } else {
        restoring = true;
        SetWindowTextW(edit, accepted);
        restoring = false;
        WPARAM end = accepted.Length();
        SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
        MessageBeep(MB_OK);
    }
    WipeText(text);
}

void SecretDigitsEdit::Wipe()
{
    if (edit) {
        restoring = true;
        // The edit's own buffer is overwritten in place before its window goes.
        int length = GetWindowTextLengthW(edit);
        if (length > 0) {
            WString filler(static_cast<unsigned>(length) + 1);
            for (int i = 0; i < length; ++i)
                filler.AppendChar(L'0');
            SetWindowTextW(edit, filler);
            SetWindowTextW(edit, L"");
        }
        restoring = false;
    }
    edit = nullptr;
    WipeText(accepted);
}
