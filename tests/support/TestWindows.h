// Windows a test makes for itself: a top-level host for a page or control built in the test
// process, and a message-only window that receives what the code under test posts. Each is
// destroyed when its object goes.
#pragma once

#include <windows.h>

namespace testsupport {

class OwnedWindow
{
public:
    explicit OwnedWindow(HWND window) : window(window) {}
    ~OwnedWindow()
    {
        if (window)
            DestroyWindow(window);
    }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    HWND Window() const { return window; }

private:
    HWND window;
};

class HostWindow : public OwnedWindow
{
public:
    // A popup of `width` x `height` at the screen's corner. Shown without activation where a
    // test needs no focus: destroying an active window costs Wine two seconds without a window
    // manager.
    enum Showing
    {
        ACTIVATED,
        NOT_ACTIVATED
    };
    explicit HostWindow(Showing showing = ACTIVATED, int width = 600, int height = 400)
        : OwnedWindow(CreateWindowExW(0, L"Static", L"host", WS_POPUP | (showing == ACTIVATED ? WS_VISIBLE : 0), 0, 0,
                                      width, height, nullptr, nullptr, nullptr, nullptr))
    {
        if (Window() && showing == NOT_ACTIVATED)
            ShowWindow(Window(), SW_SHOWNOACTIVATE);
    }
};

class MessageWindow : public OwnedWindow
{
public:
    MessageWindow()
        : OwnedWindow(CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
    {
    }
};

}  // namespace testsupport
