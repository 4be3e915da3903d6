// Windows a test makes for itself: a top-level host for a page or control built in the test
// process, and a message-only window that receives what the code under test posts.
#pragma once

#include <windows.h>

namespace testsupport {

class HostWindow
{
public:
    // A popup of `width` x `height` at the screen's corner. Shown without activation where a
    // test needs no focus: destroying an active window costs Wine two seconds without a window
    // manager.
    enum Showing { ACTIVATED, NOT_ACTIVATED };
    explicit HostWindow(Showing showing = ACTIVATED, int width = 600, int height = 400)
        : window(CreateWindowExW(0, L"Static", L"host", WS_POPUP | (showing == ACTIVATED ? WS_VISIBLE : 0), 0, 0, width,
                                 height, nullptr, nullptr, nullptr, nullptr))
    {
        if (window && showing == NOT_ACTIVATED)
            ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    ~HostWindow()
    {
        if (window)
            DestroyWindow(window);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND Window() const { return window; }

private:
    HWND window;
};

class MessageWindow
{
public:
    MessageWindow() : window(CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~MessageWindow()
    {
        if (window)
            DestroyWindow(window);
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND Window() const { return window; }

private:
    HWND window;
};

} // namespace testsupport
