// Base of every window of the program: a dialog built from a template of the module, driven by
// one dialog procedure that routes the messages to the object's virtual handlers.
#pragma once

#include <windows.h>

#include "core/WindowBase.h"
#include "text/WString.h"

// Dialog flags.
const unsigned DLG_MODELESS = 0x1;            // closed with DestroyWindow instead of EndDialog
const unsigned DLG_DELETE_ON_CLOSE = 0x2;     // the heap object deletes itself once its window is closed
const unsigned DLG_SEGOE_TO_SHELL_DLG = 0x4;  // font rule option for the template
const unsigned DLG_START_HIDDEN = 0x8;        // the first attempt to show the window is suppressed

class DialogBase : public WindowBase
{
public:
    DialogBase();
    ~DialogBase() override;

    // Runs the dialog modally from template `templateId`; the dialog's result.
    INT_PTR RunModal(HINSTANCE instance, int templateId, unsigned flags, HWND owner);
    // Runs the dialog modally from a template in memory (`size` bytes), its font replaced by the
    // same rule as a resource template's.
    INT_PTR RunModalIndirect(HINSTANCE instance, const void* templateBytes, DWORD size, unsigned flags, HWND owner);
    // Creates the dialog as a modeless window; the window, or null.
    HWND CreateModeless(HINSTANCE instance, int templateId, unsigned flags, HWND parent);
    // Ends the dialog with `result` unless OnClosing refuses. A window still open when the object
    // is destroyed is ended without OnClosing: a class whose OnClosing must run closes its window
    // in its own destructor.
    void Close(INT_PTR result);

    unsigned Flags() const { return flags; }

    // Dialog items.
    BOOL SetWindowTitle(const wchar_t* text);
    int SetItemText(int id, const wchar_t* text);
    int SetItemInt(int id, UINT value, BOOL isSigned);
    int GetItemText(int id, WString& text);
    UINT GetItemInt(int id, BOOL* translated, BOOL isSigned);
    HWND GetItemWindow(int id);
    BOOL EnableItem(int id, BOOL enable);
    BOOL ShowItem(int id, BOOL show);
    int CheckButton(int id, int state);
    int IsButtonTicked(int id);
    LRESULT SendItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam);

    static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual int OnInitDialog();
    // 0 refuses the close.
    virtual int OnClosing(INT_PTR result);
    virtual int OnCommand(int id, WPARAM wParam, LPARAM lParam);
    virtual int OnClose();
    virtual INT_PTR WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual INT_PTR OnDestroy();

    unsigned flags;

private:
    // Process DPI awareness and the common controls, before each run.
    void PrepareRun();
    // Destroys or ends the open window, without asking OnClosing.
    void EndWindow(INT_PTR result);
};

// Formats the text (wide printf conventions, at most 1023 characters) and shows it; a type of 0
// means the exclamation icon with an OK button.
int MessageBoxF(HWND owner, UINT type, const wchar_t* caption, const wchar_t* format, ...);
