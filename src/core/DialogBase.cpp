#include "core/DialogBase.h"

#include <commctrl.h>
#include <stdarg.h>
#include <stdio.h>

#include "core/DialogTemplate.h"
#include "platform/SystemApiTable.h"

namespace {

const int ID_CANCEL = 2;
const int ID_CLOSE = 8;
const unsigned MESSAGE_BOX_TEXT = 1024;

void MakeProcessDpiAware()
{
    // Its result does not matter: a system without it has no DPI scaling to opt out of.
    SystemApi().SetProcessDPIAware();
}

}  // namespace

DialogBase::DialogBase() : flags(0) {}

DialogBase::~DialogBase()
{
    // The object is already going: ending its window must not delete it again. A derived class's
    // OnClosing cannot be asked here (its part of the object is gone), so the window is ended
    // without asking, as every close the program makes has asked before.
    flags &= ~DLG_DELETE_ON_CLOSE;
    if (window)
        EndWindow(0);
}

void DialogBase::PrepareRun()
{
    MakeProcessDpiAware();

    INITCOMMONCONTROLSEX classes = {8, 0x7FFF};
    if (!SystemApi().InitCommonControlsEx(&classes))
        InitCommonControls();
}

INT_PTR DialogBase::RunModal(HINSTANCE moduleInstance, int templateId, unsigned runFlags, HWND owner)
{
    flags = runFlags;
    instance = moduleInstance;
    PrepareRun();
    DLGTEMPLATE* rewritten = LoadDialogTemplate(instance, templateId, 0,
                                                (flags & DLG_SEGOE_TO_SHELL_DLG) ? TEMPLATE_SEGOE_TO_SHELL_DLG : 0);
    INT_PTR result;
    if (rewritten) {
        result = DialogBoxIndirectParamW(instance, rewritten, owner, DialogProcedure, reinterpret_cast<LPARAM>(this));
        FreeDialogTemplate(rewritten);
    } else {
        result = DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, DialogProcedure,
                                 reinterpret_cast<LPARAM>(this));
    }
    return result;
}

INT_PTR DialogBase::RunModalIndirect(HINSTANCE moduleInstance, const void* templateBytes, DWORD size, unsigned runFlags,
                                     HWND owner)
{
    flags = runFlags;
    instance = moduleInstance;
    PrepareRun();
    SystemFontEnvironment environment;
    DLGTEMPLATE* rewritten = RewriteTemplateFont(
        templateBytes, size, (flags & DLG_SEGOE_TO_SHELL_DLG) ? TEMPLATE_SEGOE_TO_SHELL_DLG : 0, environment, nullptr);
    const DLGTEMPLATE* used = rewritten ? rewritten : static_cast<const DLGTEMPLATE*>(templateBytes);
    INT_PTR result = DialogBoxIndirectParamW(instance, used, owner, DialogProcedure, reinterpret_cast<LPARAM>(this));
    if (rewritten)
        FreeDialogTemplate(rewritten);
    return result;
}

HWND DialogBase::CreateModeless(HINSTANCE moduleInstance, int templateId, unsigned runFlags, HWND parent)
{
    flags = runFlags | DLG_MODELESS;
    instance = moduleInstance;
    PrepareRun();
    DLGTEMPLATE* rewritten = LoadDialogTemplate(instance, templateId, 0,
                                                (flags & DLG_SEGOE_TO_SHELL_DLG) ? TEMPLATE_SEGOE_TO_SHELL_DLG : 0);
    HWND created;
    if (rewritten) {
        created = CreateDialogIndirectParamW(instance, rewritten, parent, DialogProcedure,
                                             reinterpret_cast<LPARAM>(this));
        FreeDialogTemplate(rewritten);
    } else {
        created = CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), parent, DialogProcedure,
                                     reinterpret_cast<LPARAM>(this));
    }
    return created;
}

void DialogBase::Close(INT_PTR result)
{
    if (!window)
        return;
    if (!OnClosing(result))
        return;
    EndWindow(result);
}

void DialogBase::EndWindow(INT_PTR result)
{
    HWND closing = window;
    if (flags & DLG_MODELESS)
        DestroyWindow(closing);
    else
        EndDialog(closing, result);
    window = nullptr;
    if (flags & DLG_DELETE_ON_CLOSE) {
        // A modal window still gets messages after EndDialog: it must no longer find the object.
        if (IsWindow(closing) && GetWindowLongPtrW(closing, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
            SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
        delete this;
    }
}

int DialogBase::OnInitDialog() { return 1; }

int DialogBase::OnClosing(INT_PTR) { return 1; }

int DialogBase::OnCommand(int id, WPARAM, LPARAM)
{
    if (id == ID_CANCEL || id == ID_CLOSE) {
        Close(0);
        return 1;
    }
    return 0;
}

int DialogBase::OnClose()
{
    Close(0);
    return 1;
}

INT_PTR DialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGING) {
        WINDOWPOS* change = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!change)
            return 0;
        if ((flags & DLG_START_HIDDEN) && (change->flags & SWP_SHOWWINDOW)) {
            flags &= ~DLG_START_HIDDEN;
            change->flags &= ~SWP_SHOWWINDOW;
        }
        if (!(change->flags & SWP_NOSIZE)) {
            if (minWidth != -1 && change->cx < minWidth)
                change->cx = minWidth;
            if (minHeight != -1 && change->cy < minHeight)
                change->cy = minHeight;
        }
        return 1;
    }
    if (message == WM_COMMAND) {
        int id = LOWORD(wParam);
        if (id == ID_CANCEL || id == ID_CLOSE) {
            Close(0);
            return 1;
        }
    }
    return 0;
}

INT_PTR DialogBase::OnDestroy() { return WindowProc(WM_DESTROY, 0, 0); }

INT_PTR CALLBACK DialogBase::DialogProcedure(HWND dialogWindow, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogBase* object = reinterpret_cast<DialogBase*>(GetWindowLongPtrW(dialogWindow, GWLP_USERDATA));
    if (message == WM_INITDIALOG) {
        object = reinterpret_cast<DialogBase*>(lParam);
        SetWindowLongPtrW(dialogWindow, GWLP_USERDATA, lParam);
        if (!object)
            return 0;
        object->window = dialogWindow;
        int result = object->OnInitDialog();
        if (result == 0) {
            object->Close(-1);
            return 0;
        }
        return result == 2 ? 0 : 1;
    }
    if (!object)
        return 0;
    switch (message) {
    case WM_DESTROY:
        return object->OnDestroy();
    case WM_CLOSE:
        return object->OnClose();
    case WM_COMMAND:
        return object->OnCommand(LOWORD(wParam), wParam, lParam);
    case WM_NCDESTROY: {
        INT_PTR result = object->WindowProc(message, wParam, lParam);
        // A window destroyed with its parent leaves no stale handle in its object.
        SetWindowLongPtrW(dialogWindow, GWLP_USERDATA, 0);
        if (object->window == dialogWindow)
            object->window = nullptr;
        return result;
    }
    default:
        return object->WindowProc(message, wParam, lParam);
    }
}

BOOL DialogBase::SetWindowTitle(const wchar_t* text) { return SetWindowTextW(window, text); }

int DialogBase::SetItemText(int id, const wchar_t* text) { return SetDlgItemTextW(window, id, text) ? 1 : 0; }

int DialogBase::SetItemInt(int id, UINT value, BOOL isSigned)
{
    return SetDlgItemInt(window, id, value, isSigned) ? 1 : 0;
}

int DialogBase::GetItemText(int id, WString& text)
{
    unsigned length = static_cast<unsigned>(SendDlgItemMessageW(window, id, WM_GETTEXTLENGTH, 0, 0));
    if (text.Capacity() < length + 2)
        text.Reserve(length + 2);
    if (text.Text() && text.Capacity() > 0) {
        text.Text()[0] = 0;
        GetDlgItemTextW(window, id, text.Text(), static_cast<int>(text.Capacity()));
    }
    text.UpdateLength();
    return 1;
}

UINT DialogBase::GetItemInt(int id, BOOL* translated, BOOL isSigned)
{
    BOOL ok = FALSE;
    UINT value = GetDlgItemInt(window, id, &ok, isSigned);
    if (translated)
        *translated = ok;
    return value;
}

HWND DialogBase::GetItemWindow(int id) { return GetDlgItem(window, id); }

BOOL DialogBase::EnableItem(int id, BOOL enable)
{
    HWND item = GetDlgItem(window, id);
    return item ? EnableWindow(item, enable) : 0;
}

BOOL DialogBase::ShowItem(int id, BOOL show)
{
    HWND item = GetDlgItem(window, id);
    return item ? ShowWindow(item, show == 1 ? SW_SHOW : SW_HIDE) : 0;
}

int DialogBase::CheckButton(int id, int state)
{
    return CheckDlgButton(window, id, state == 1 ? BST_CHECKED : BST_UNCHECKED) ? 1 : 0;
}

int DialogBase::IsButtonTicked(int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED ? 1 : 0; }

LRESULT DialogBase::SendItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendDlgItemMessageW(window, id, message, wParam, lParam);
}

int MessageBoxF(HWND owner, UINT type, const wchar_t* caption, const wchar_t* format, ...)
{
    wchar_t text[MESSAGE_BOX_TEXT] = {};
    if (format) {
        va_list arguments;
        va_start(arguments, format);
        _vsnwprintf(text, MESSAGE_BOX_TEXT - 1, format, arguments);
        va_end(arguments);
        text[MESSAGE_BOX_TEXT - 1] = 0;
    }
    return MessageBoxW(owner, text, caption, type == 0 ? (MB_ICONEXCLAMATION | MB_OK) : type);
}
