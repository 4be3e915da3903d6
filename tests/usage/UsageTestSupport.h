// What the usage tests share: stand-ins for the windows the usage counter posts to (three
// message-only windows whose posted application messages a test takes in order), and a worker
// with its controller, its limit values and settings of the test's own, on a set calendar.
#pragma once

#include <windows.h>

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "app/ModemController.h"
#include "app/UsageCounterWorker.h"
#include "support/PrivateSettings.h"
#include "support/TestCalendar.h"
#include "support/TestWindows.h"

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
    HWND MainWindow() const override { return windows[0].Window(); }
    HWND StatusWindow() const override { return windows[1].Window(); }
    HWND DataLimitWindow() const override { return dataLimitCreated ? windows[2].Window() : nullptr; }

    // The application messages posted so far, in order.
    std::vector<Posted> Take()
    {
        std::vector<Posted> posted;
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_APP, WM_APP + 0x100, PM_REMOVE))
            posted.push_back({message.hwnd, message.message, message.wParam});
        return posted;
    }

    testsupport::MessageWindow windows[3];
    bool dataLimitCreated = true;
};

class UsageWorkerTest : public ::testing::Test
{
protected:
    explicit UsageWorkerTest(const wchar_t* settingsName) : settings(settingsName)
    {
        worker.SetClock(testsupport::SetCalendar);
    }
    void Counters(ULONGLONG* up, ULONGLONG* down) { controller.GetCounters(up, down); }
    void SetCounters(ULONGLONG up, ULONGLONG down)
    {
        ModemController::Shared shared(controller);
        shared.SetUploadBytes(up);
        shared.SetDownloadBytes(down);
    }
    int ResetRequested() { return ModemController::Shared(controller).ResetRequested(); }
    void SetResetRequested(int requested) { ModemController::Shared(controller).SetResetRequested(requested); }
    // The worker thread as the controller runs it, and its end (1 when it ended in time).
    int StartWorker()
    {
        controller.SetWorkerRoutine(&UsageCounterWorker::Routine, &worker);
        return controller.StartWorker();
    }
    // The bound is for a loaded machine; how promptly the worker ends is measured where it matters.
    int StopWorker() { return controller.StopWorker(15000); }

    testsupport::PrivateSettings settings;
    ModemController controller;
    DataLimitValues limits = {LIMIT_MONTHLY, 1, 1, 5, LIMIT_UNIT_GB};
    Targets targets;
    UsageCounterWorker worker{controller, limits, settings.store, targets};
};

}  // namespace usagetest
