#include "ui/ControlText.h"

#include "platform/Handles.h"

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
            return 0xFFFFFFFFu;  // a share that large draws the full ring anyway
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

void InvalidateControl(HWND control, bool throughParent)
{
    HWND parent = throughParent ? GetParent(control) : nullptr;
    if (parent) {
        RECT area;
        GetWindowRect(control, &area);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
        InvalidateRect(parent, &area, TRUE);
        return;
    }
    InvalidateRect(control, nullptr, FALSE);
}

HBRUSH ParentStaticBrush(HWND control, HDC dc)
{
    HWND parent = GetParent(control);
    return parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(control)))
                  : nullptr;
}

void FillWithParentBrush(HDC dc, HWND control, const RECT& client)
{
    HBRUSH brush = ParentStaticBrush(control, dc);
    FillRect(dc, &client, brush ? brush : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

RECT FocusMarkRect(const RECT& client, UINT textFormat, SIZE textSize)
{
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    RECT mark;
    if (textFormat & DT_CENTER)
        mark.left = client.left + (width - textSize.cx) / 2;
    else if (textFormat & DT_RIGHT)
        mark.left = client.right - textSize.cx;
    else
        mark.left = client.left;
    mark.top = (textFormat & DT_VCENTER) ? client.top + (height - textSize.cy) / 2 : client.top;
    mark.right = mark.left + textSize.cx;
    mark.bottom = mark.top + textSize.cy;
    return mark;
}

UINT StaticTextFormat(LONG controlStyle)
{
    UINT format = DT_SINGLELINE;
    switch (controlStyle & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT;
        break;
    default:
        break;
    }
    if (controlStyle & SS_CENTERIMAGE)
        format |= DT_VCENTER;
    if (controlStyle & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

SIZE MeasureControlText(HWND control, HFONT font, const wchar_t* text, UINT textFormat)
{
    SIZE size = {0, 0};
    WindowDC dc(control);
    if (!dc || !font)
        return size;
    SelectedObject selected(dc.Get(), font);
    RECT measured;
    GetClientRect(control, &measured);
    if (DrawTextW(dc.Get(), text, -1, &measured, textFormat | DT_CALCRECT)) {
        size.cx = measured.right - measured.left;
        size.cy = measured.bottom - measured.top;
    }
    return size;
}
