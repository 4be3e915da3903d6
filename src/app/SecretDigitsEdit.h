// A password edit of the PIN and PUK prompts that only ever holds what IsAcceptableEntry allows.
// ES_NUMBER stops typed letters only: a paste or a text set from outside that is not all digits,
// or longer than the most the prompt takes, is refused whole and the last accepted text comes
// back (a paste cut to fit could make a wrong PIN that costs an attempt).
#pragma once

#include <windows.h>

#include "text/WString.h"

class SecretDigitsEdit
{
public:
    SecretDigitsEdit();
    ~SecretDigitsEdit();
    SecretDigitsEdit(const SecretDigitsEdit&) = delete;
    SecretDigitsEdit& operator=(const SecretDigitsEdit&) = delete;

    // Takes over `edit` (emptied) for texts of at most `maximumLength` digits.
    void Attach(HWND edit, ULONG maximumLength);
    // On the edit's EN_CHANGE: keeps the new text or puts the last accepted one back.
    void OnChange();
    // The edit's text as last accepted.
    const WString& Text() const { return accepted; }
    // Overwrites the edit's text in place and the copy kept here; the object lets go of the edit.
    void Wipe();

private:
    HWND edit;
    ULONG maximumLength;
    WString accepted;
    bool restoring;
};
