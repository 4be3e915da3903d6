#include "ui/ConnectionButton.h"

ConnectionButton::ConnectionButton() : window(nullptr), spaceDown(0), focusHandedTo(nullptr), cuesHidden(0) {}

ConnectionButton::~ConnectionButton() { Detach(); }

void ConnectionButton::Attach(HWND control)
{
    Detach();
    window = control;
    spaceDown = 0;
    focusHandedTo = nullptr;
    cuesHidden = control && (SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) ? 1 : 0;
    if (control)
        subclass.Install(control, &ConnectionButton::Callback, this);
}

void ConnectionButton::Detach()
{
    subclass.Remove();
    window = nullptr;
    focusHandedTo = nullptr;
}

int ConnectionButton::IsAvailable() const { return window && IsWindowEnabled(window) ? 1 : 0; }

void ConnectionButton::SetAvailable(int available)
{
    if (!window || (available ? 1 : 0) == IsAvailable())
        return;
    HWND dialog = GetParent(window);
    if (!available) {
        spaceDown = 0;
        // A disabled control cannot keep the focus: it goes on as Tab would take it.
        if (GetFocus() == window && dialog) {
            HWND next = GetNextDlgTabItem(dialog, window, FALSE);
            if (next && next != window) {
                SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                focusHandedTo = GetFocus();
            }
        }
        EnableWindow(window, FALSE);
        return;
    }
    EnableWindow(window, TRUE);
    // Back to the button when the user has not moved on since it had to give the focus away.
    if (focusHandedTo && GetFocus() == focusHandedTo && dialog)
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window), TRUE);
    focusHandedTo = nullptr;
}

int ConnectionButton::IsUnder(POINT point) const
{
    if (!window || !IsWindowVisible(window))
        return 0;
    RECT area;
    GetWindowRect(window, &area);
    return PtInRect(&area, point) ? 1 : 0;
}

int ConnectionButton::ShowsFocusMark() const
{
    if (!window || GetFocus() != window)
        return 0;
    // The system's state where it keeps one, else the last the window was told.
    LRESULT uiState = SendMessageW(window, WM_QUERYUISTATE, 0, 0);
    return (uiState & UISF_HIDEFOCUS) || cuesHidden ? 0 : 1;
}

void ConnectionButton::Press()
{
    HWND parent = GetParent(window);
    if (parent && IsWindowEnabled(window))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
}

void ConnectionButton::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    // The static draws its picture into this paint's DC, clipped as the paint is; the focus
    // rectangle (drawn by inverting) then goes over the same fresh pixels.
    CallWindowProcW(subclass.PreviousProcedure(), window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    if (ShowsFocusMark()) {
        RECT client;
        GetClientRect(window, &client);
        DrawFocusRect(dc, &client);
    }
    EndPaint(window, &paint);
}

int ConnectionButton::Callback(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result, void* self)
{
    return static_cast<ConnectionButton*>(self)->Handle(message, wParam, lParam, result);
}

int ConnectionButton::Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_GETDLGCODE: {
        // A button to the dialog manager; Return on the focused button is the button's own.
        *result = DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        const MSG* asked = reinterpret_cast<const MSG*>(lParam);
        if (asked && (asked->message == WM_KEYDOWN || asked->message == WM_CHAR) &&
            (asked->wParam == VK_RETURN || asked->wParam == L'\r'))
            *result |= DLGC_WANTMESSAGE;
        return 1;
    }
    case BM_SETSTYLE:
        // The dialog manager makes a focused push button the default one; a picture has no frame.
        *result = 0;
        return 1;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN && !(lParam & 0x40000000))
            Press();
        else if (wParam == VK_SPACE)
            spaceDown = 1;
        *result = 0;
        return 1;
    case WM_KEYUP:
        if (wParam == VK_SPACE && spaceDown) {
            spaceDown = 0;
            Press();
        }
        *result = 0;
        return 1;
    case WM_CHAR:
        *result = 0;
        return 1;
    case WM_LBUTTONDOWN:
        // As a push button: the click takes the focus; the static then tells the parent.
        if (GetFocus() != window)
            SetFocus(window);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        spaceDown = 0;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_UPDATEUISTATE:
        *result = CallWindowProcW(subclass.PreviousProcedure(), window, message, wParam, lParam);
        cuesHidden = FocusCuesHiddenAfter(cuesHidden, wParam, SendMessageW(window, WM_QUERYUISTATE, 0, 0));
        InvalidateRect(window, nullptr, TRUE);
        return 1;
    case WM_PAINT:
        Paint();
        *result = 0;
        return 1;
    default:
        return 0;
    }
}
