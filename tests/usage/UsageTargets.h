// Stand-ins for the windows the usage counter posts to, shared by the usage tests: three
// message-only windows whose posted application messages a test takes in order.
#pragma once

#include <windows.h>

#include <ostream>
#include <vector>

#include "app/UsageCounterWorker.h"

namespace usagetest {

struct Posted
{
    HWND window;
    UINT message;
    WPARAM wParam;
    bool operator==(const Posted& other) const
    {
        return window == other.window && message == other.message && wParam == other.wParam;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Posted& p)
{
    return out << "{" << p.window << ", 0x" << std::hex << p.message << std::dec << ", " << p.wParam << "}";
}

// Three message-only windows standing in for the main window and the two pages.
class Targets : public UsageMessageTargets
{
public:
    Targets()
    {
        for (HWND& w : windows)
            w = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~Targets() override
    {
        for (HWND w : windows)
            DestroyWindow(w);
    }
    HWND MainWindow() const override { return windows[0]; }
    HWND StatusWindow() const override { return windows[1]; }
    HWND DataLimitWindow() const override { return dataLimitCreated ? windows[2] : nullptr; }

    // The application messages posted so far, in order.
    std::vector<Posted> Take()
    {
        std::vector<Posted> posted;
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_APP, WM_APP + 0x100, PM_REMOVE))
            posted.push_back({message.hwnd, message.message, message.wParam});
        return posted;
    }

    HWND windows[3];
    bool dataLimitCreated = true;
};

} // namespace usagetest
