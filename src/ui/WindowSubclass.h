// How a library control takes over an existing window: the window's procedure is replaced by one
// per class tag, which finds the subclass record through the window property
// "_C_SubClassing_Property_<tag as 8 hex digits>" and hands each message to the owner first.
// Subclasses of different tags chain on one window; one tag subclasses a window once.
#pragma once

#include <windows.h>

// The class tags, four-character codes.
enum : DWORD
{
    SUBCLASS_TAG_USAGE_GAUGE = 0x7573636F,  // "usco"
    SUBCLASS_TAG_TRAY_ICON = 0x7368656C,    // "shel"
    SUBCLASS_TAG_LINK_LABEL = 0x6C696E6B,   // "link"
    SUBCLASS_TAG_SEPARATOR = 0x64697669,    // "divi"
    SUBCLASS_TAG_SYSLINK = 0x7379736C,      // "sysl"
    SUBCLASS_TAG_FITTED_TEXT = 0x73746178,  // "stax"
    SUBCLASS_TAG_USAGE_CHART = 0x75636872,  // "uchr"
};

// Returns 1 when the message is handled: the window procedure then returns *result.
typedef int (*SubclassCallback)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
                                void* userData);

class WindowSubclass
{
public:
    WindowSubclass(DWORD tag, WNDPROC tagProcedure);
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;
    ~WindowSubclass() { Remove(); }

    // 0 when the window already carries this tag's property.
    int Install(HWND window, SubclassCallback callback, void* userData);
    // 0 when not installed; safe to call twice. Subclasses of one window may be removed in any
    // order: one removed from under a later one is unlinked from the chain.
    int Remove();
    bool IsInstalled() const { return previousProc != nullptr; }
    WNDPROC PreviousProcedure() const { return previousProc; }
    HWND Window() const { return window; }
    DWORD Tag() const { return tag; }

    // Writes "_C_SubClassing_Property_%08X" for the tag into `out` (at least 33 code units).
    static void PropertyName(DWORD tag, wchar_t* out);
    // The shared body of every tag's window procedure.
    static LRESULT Dispatch(DWORD tag, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    WNDPROC previousProc;
    void* userData;
    SubclassCallback callback;
    HWND window;
    DWORD tag;
    WNDPROC tagProcedure;
};

template <DWORD TagValue>
LRESULT CALLBACK TaggedSubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowSubclass::Dispatch(TagValue, window, message, wParam, lParam);
}

// The record of one class: `TaggedSubclass<SUBCLASS_TAG_USAGE_GAUGE> subclass;`
template <DWORD TagValue>
class TaggedSubclass : public WindowSubclass
{
public:
    TaggedSubclass() : WindowSubclass(TagValue, &TaggedSubclassProcedure<TagValue>) {}
};
