#include "ui/ListControl.h"

namespace {

const unsigned TEXT_ROOM = 260;

}  // namespace

void ListControl::Attach(HWND control, int controlKind)
{
    window = control;
    kind = controlKind;
    redrawDepth = 0;
}

int ListControl::AddItem(const wchar_t* text, LPARAM data, int* index)
{
    BeginUpdate();
    LRESULT added = SendMessageW(window, IsCombo() ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    int result = 0;
    // CB_ERR / LB_ERR (-1) and CB_ERRSPACE / LB_ERRSPACE (-2).
    if (added != CB_ERR && added != CB_ERRSPACE) {
        SendMessageW(window, IsCombo() ? CB_SETITEMDATA : LB_SETITEMDATA, static_cast<WPARAM>(added), data);
        if (index)
            *index = static_cast<int>(added);
        result = 1;
    }
    EndUpdate();
    return result;
}

void ListControl::GetItem(int index, WString* textOut, LPARAM* data)
{
    if (!IsCombo()) {
        if (data)
            *data = SendMessageW(window, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
        return;
    }
    if (data)
        *data = SendMessageW(window, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (!textOut)
        return;
    LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) {
        *textOut = L"";
        return;
    }
    if (textOut->Capacity() < static_cast<unsigned>(length) + 2 && !textOut->Reserve(static_cast<unsigned>(length) + 2))
        return;
    if (SendMessageW(window, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(textOut->Text())) ==
        CB_ERR)
        *textOut = L"";
    textOut->UpdateLength();
}

int ListControl::GetSelection(int* index, WString* textOut, LPARAM* data)
{
    LRESULT selected = SendMessageW(window, IsCombo() ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    if (selected < 0)
        return 0;
    if (index)
        *index = static_cast<int>(selected);
    GetItem(static_cast<int>(selected), textOut, data);
    return 1;
}

int ListControl::Select(int index)
{
    LRESULT result = SendMessageW(window, IsCombo() ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Selecting -1 clears the selection and also answers -1: that is not an error.
    return result == CB_ERR && index != -1 ? 0 : 1;
}

int ListControl::SelectString(const wchar_t* text)
{
    LRESULT result = SendMessageW(window, IsCombo() ? CB_SELECTSTRING : LB_SELECTSTRING, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(text ? text : L""));
    return result == CB_ERR ? 0 : 1;
}

int ListControl::GetText(WString& out)
{
    if (out.Capacity() < TEXT_ROOM && !out.Reserve(TEXT_ROOM))
        return 0;
    LRESULT length = SendMessageW(window, WM_GETTEXT, TEXT_ROOM, reinterpret_cast<LPARAM>(out.Text()));
    if (length < 0)
        length = 0;
    out.Text()[length] = 0;
    out.UpdateLength();
    return static_cast<int>(length);
}

void ListControl::BeginUpdate()
{
    if (redrawDepth++ == 0)
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
}

void ListControl::EndUpdate()
{
    if (redrawDepth <= 0)
        return;
    if (--redrawDepth == 0) {
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(window, nullptr, nullptr,
                     RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}
