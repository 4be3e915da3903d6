// The keys that switch the tabs of a window from anywhere in it, as property sheets do: Ctrl+Tab
// and Ctrl+PgDn the next tab, Ctrl+Shift+Tab and Ctrl+PgUp the previous one. They are taken
// before the dialog manager sees them, so that Ctrl+Tab never moves the focus like Tab and no
// list or combo box turns Ctrl+PgDn into a change of its own.
#pragma once

#include <windows.h>

// +1 for the next tab, -1 for the previous one, 0 when the key with these modifiers switches none.
int TabStepForKey(UINT virtualKey, int control, int shift, int alt);
// The tab `step` tabs from `current` among `count`, round at both ends; -1 without tabs.
int SteppedTabIndex(int current, int count, int step);

// Watches the keyboard messages of this thread's dialog loops for the keys of one window (the
// window itself or any window inside it) and hands each step to `onStep` instead of the dialog.
class TabKeyWatch
{
public:
    typedef void (*StepHandler)(int step, void* context);

    TabKeyWatch();
    TabKeyWatch(const TabKeyWatch&) = delete;
    TabKeyWatch& operator=(const TabKeyWatch&) = delete;
    ~TabKeyWatch();

    // 0 when another watch of this thread is in place or the hook was refused.
    int Start(HWND window, StepHandler onStep, void* context);
    void Stop();
    bool IsWatching() const { return hook != nullptr; }

private:
    static LRESULT CALLBACK FilterProcedure(int code, WPARAM wParam, LPARAM lParam);
    // 1 when the message was a tab key of the window and was handled.
    int Take(const MSG& message);

    HHOOK hook;
    HWND window;
    StepHandler onStep;
    void* context;
};
