#include "core/TabKeys.h"

namespace {

// The one watch of the program's window thread; the filter hook has no context of its own.
TabKeyWatch* activeWatch = nullptr;
DWORD activeThread = 0;

}  // namespace

int TabStepForKey(UINT virtualKey, int control, int shift, int alt)
{
    if (!control || alt)
        return 0;
    if (virtualKey == VK_TAB)
        return shift ? -1 : 1;
    // Shift changes nothing on the page keys, as in property sheets.
    if (virtualKey == VK_NEXT)
        return 1;
    if (virtualKey == VK_PRIOR)
        return -1;
    return 0;
}

int SteppedTabIndex(int current, int count, int step)
{
    if (count <= 0)
        return -1;
    if (current < 0 || current >= count)
        current = step < 0 ? 0 : count - 1;
    int next = (current + step) % count;
    return next < 0 ? next + count : next;
}

TabKeyWatch::TabKeyWatch() : hook(nullptr), window(nullptr), onStep(nullptr), context(nullptr) {}

TabKeyWatch::~TabKeyWatch() { Stop(); }

int TabKeyWatch::Start(HWND watched, StepHandler handler, void* handlerContext)
{
    Stop();
    if (activeWatch)
        return 0;
    window = watched;
    onStep = handler;
    context = handlerContext;
    // The dialog manager hands every message of its loops and of IsDialogMessage to this filter.
    hook = SetWindowsHookExW(WH_MSGFILTER, &TabKeyWatch::FilterProcedure, nullptr, GetCurrentThreadId());
    if (!hook)
        return 0;
    activeWatch = this;
    activeThread = GetCurrentThreadId();
    return 1;
}

void TabKeyWatch::Stop()
{
    if (!hook)
        return;
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    if (activeWatch == this) {
        activeWatch = nullptr;
        activeThread = 0;
    }
    window = nullptr;
}

LRESULT CALLBACK TabKeyWatch::FilterProcedure(int code, WPARAM wParam, LPARAM lParam)
{
    TabKeyWatch* watch = activeThread == GetCurrentThreadId() ? activeWatch : nullptr;
    HHOOK own = watch ? watch->hook : nullptr;
    if (code == MSGF_DIALOGBOX && watch && lParam && watch->Take(*reinterpret_cast<const MSG*>(lParam)))
        return 1;
    return CallNextHookEx(own, code, wParam, lParam);
}

int TabKeyWatch::Take(const MSG& message)
{
    if (message.message != WM_KEYDOWN || !onStep || !window)
        return 0;
    // Only the window's own keys: a message box or prompt over it keeps its keys.
    if (message.hwnd != window && !IsChild(window, message.hwnd))
        return 0;
    if (!IsWindowEnabled(window))
        return 0;
    int step = TabStepForKey(static_cast<UINT>(message.wParam), GetKeyState(VK_CONTROL) < 0 ? 1 : 0,
                             GetKeyState(VK_SHIFT) < 0 ? 1 : 0, GetKeyState(VK_MENU) < 0 ? 1 : 0);
    if (step == 0)
        return 0;
    onStep(step, context);
    return 1;
}
