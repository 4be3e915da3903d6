#include "ui/WindowSubclass.h"

WindowSubclass::WindowSubclass(DWORD tag, WNDPROC tagProcedure)
    : previousProc(nullptr), userData(nullptr), callback(nullptr), window(nullptr), tag(tag), tagProcedure(tagProcedure)
{
}

void WindowSubclass::PropertyName(DWORD tag, wchar_t* out)
{
    static const wchar_t PREFIX[] = L"_C_SubClassing_Property_";
    static const wchar_t DIGITS[] = L"0123456789ABCDEF";
    const unsigned prefixLength = sizeof(PREFIX) / sizeof(PREFIX[0]) - 1;
    for (unsigned i = 0; i < prefixLength; ++i)
        out[i] = PREFIX[i];
    for (unsigned i = 0; i < 8; ++i)
        out[prefixLength + i] = DIGITS[(tag >> (28 - 4 * i)) & 0xF];
    out[prefixLength + 8] = 0;
}

int WindowSubclass::Install(HWND target, SubclassCallback handler, void* data)
{
    wchar_t name[40];
    PropertyName(tag, name);
    if (GetPropW(target, name))
        return 0;
    window = target;
    callback = handler;
    userData = data;
    previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tagProcedure)));
    SetPropW(target, name, this);
    return 1;
}

namespace {

// Looks for the subclass record of this library that was installed on top of `procedure`.
struct AboveSearch
{
    WNDPROC procedure;
    WindowSubclass* found;
};

BOOL CALLBACK FindRecordAbove(HWND, LPWSTR name, HANDLE data, ULONG_PTR context)
{
    static const wchar_t PREFIX[] = L"_C_SubClassing_Property_";
    AboveSearch* search = reinterpret_cast<AboveSearch*>(context);
    if (IS_INTRESOURCE(name) || !data)
        return TRUE;
    for (unsigned i = 0; PREFIX[i]; ++i) {
        if (name[i] != PREFIX[i])
            return TRUE;
    }
    WindowSubclass* record = static_cast<WindowSubclass*>(data);
    if (record->PreviousProcedure() == search->procedure) {
        search->found = record;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int WindowSubclass::Remove()
{
    if (!previousProc)
        return 0;
    wchar_t name[40];
    PropertyName(tag, name);
    WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    AboveSearch search = {tagProcedure, nullptr};
    if (current != tagProcedure)
        EnumPropsExW(window, FindRecordAbove, reinterpret_cast<LPARAM>(&search));
    if (search.found) {
        // Removed out of order: the subclass installed after this one now chains past it, so the
        // window keeps every other subclass and never reaches a procedure without its record.
        search.found->previousProc = previousProc;
    } else {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc));
    }
    RemovePropW(window, name);
    previousProc = nullptr;
    return 1;
}

LRESULT WindowSubclass::Dispatch(DWORD tag, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    wchar_t name[40];
    PropertyName(tag, name);
    WindowSubclass* record = static_cast<WindowSubclass*>(GetPropW(window, name));
    if (!record)
        return 0;
    // Taken before the callback: a callback that removes its subclass (on WM_NCDESTROY, say) still
    // lets the message reach the procedure it replaced.
    WNDPROC next = record->previousProc;
    LRESULT result = 0;
    if (record->callback && record->callback(window, message, wParam, lParam, &result, record->userData) == 1)
        return result;
    if (!next)
        return 0;
    return CallWindowProcW(next, window, message, wParam, lParam);
}
