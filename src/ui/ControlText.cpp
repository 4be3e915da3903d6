#include "ui/ControlText.h"

void TakeControlText(HWND control, WString& text)
{
    int length = GetWindowTextLengthW(control);
    if (length < 0)
        length = 0;
    unsigned n = static_cast<unsigned>(length);
    text.Reset(n + 2);
    GetWindowTextW(control, text.Text(), static_cast<int>(n + 1));
    text.SetSize(n + 1);
    text.UpdateLength();
    SetWindowTextW(control, L"");
}

LRESULT CopyTextForGetText(const WString& text, WPARAM bufferSize, LPARAM buffer)
{
    wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
    if (bufferSize == 0 || !out)
        return 0;
    unsigned count = text.Length();
    if (count > bufferSize - 1)
        count = static_cast<unsigned>(bufferSize - 1);
    const wchar_t* source = text;
    for (unsigned i = 0; i < count; ++i)
        out[i] = source[i];
    out[count] = 0;
    return static_cast<LRESULT>(count);
}

unsigned LeadingNumber(const wchar_t* text)
{
    unsigned value = 0;
    if (!text)
        return 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        unsigned digit = static_cast<unsigned>(*text - L'0');
        if (value > (0xFFFFFFFFu - digit) / 10)
            return 0xFFFFFFFFu; // a share that large draws the full ring anyway
        value = value * 10 + digit;
    }
    return value;
}

int AnswerTextQuery(UINT message, WPARAM wParam, LPARAM lParam, const WString& text, CriticalSection& lock,
                    LRESULT* result)
{
    if (message != WM_GETTEXT && message != WM_GETTEXTLENGTH)
        return 0;
    CriticalSectionLock hold(lock);
    *result = message == WM_GETTEXT ? CopyTextForGetText(text, wParam, lParam) : static_cast<LRESULT>(text.Length());
    return 1;
}
