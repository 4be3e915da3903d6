// The usage counter: the controller's worker thread. Once a minute, and at once when woken, it
// finds the modem's AT port, keeps the data limit's period, reads the modem's own data counters,
// hands them to the controller and tells the windows by posted messages. It never touches a window.
#pragma once

#include <windows.h>

#include "app/DataLimit.h"
#include "text/WString.h"

class ModemController;
class SerialPort;
class SettingsStore;

// The friendly name of the modem's AT port contains this text (letter case ignored).
extern const wchar_t* const AT_PORT_NAME;
// Time between two passes when nobody wakes the worker.
const DWORD USAGE_POLL_PERIOD_MS = 60000;
// One reply is read into this many bytes, the last one kept for the terminator.
const size_t AT_REPLY_BUFFER = 100;

// The windows the worker posts to; a window not created yet is null and its message is dropped.
class UsageMessageTargets
{
public:
    virtual ~UsageMessageTargets() {}
    virtual HWND MainWindow() const = 0;
    virtual HWND StatusWindow() const = 0;
    virtual HWND DataLimitWindow() const = 0;
    // The History page, told of every reading as the Status page is.
    virtual HWND HistoryWindow() const { return nullptr; }
};

// 1 when the friendly name is that of the modem's AT port.
int IsAtPortName(const wchar_t* friendlyName);

class UsageCounterWorker
{
public:
    UsageCounterWorker(ModemController& controller, DataLimitValues& limits, const SettingsStore& settings,
                       UsageMessageTargets& targets);
    UsageCounterWorker(const UsageCounterWorker&) = delete;
    UsageCounterWorker& operator=(const UsageCounterWorker&) = delete;

    // The thread routine the controller starts, with this worker as context.
    static DWORD Routine(void* context, DWORD argument);

    // The calendar the period handling reads; tests set their own dates.
    void SetClock(CalendarClock clock) { calendar = clock ? clock : LocalCalendarTime; }

    // One polling pass: the ports are listed afresh and the AT port among them is read.
    void RunPass(SerialPort& port);
    // How many passes have ended since the worker was made (whether or not they read the modem),
    // readable from any thread: whoever wakes the worker can tell when its pass is over.
    LONG CompletedPasses() const
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&completedPasses), 0, 0);
    }
    // The polling pass on one port of the enumeration: 1 to go on with the next port (not the
    // AT port's name, or a port of that name that does not open or does not answer "AT"), 0 once
    // a modem has answered on it.
    int PollPort(const WString& friendlyName, const WString& path, SerialPort& port);
    // The period handling of a pass, under the controller's lock.
    void ApplyPeriod();
    // Takes a counter reply into the period's counts and evaluates the limit; the messages follow.
    void TakeCounterReply(const char* reply, size_t count);
    // The period's counts and the modem's last readings as an earlier run stored them, unless
    // this run has counted already, and the days' history; the thread does this first.
    void RestoreCounts();
    // Stores the period's counts, the last readings and the days' history, so that they survive
    // a restart of the program while the modem's counters start again. Any thread; takes the
    // controller's lock.
    void StoreCounts();

private:
    static int PortCallback(const WString& friendlyName, const WString& path, void* context, SerialPort* port);
    DWORD Run();
    // 1 when the thread was asked to stop: the rest of a pass is left out.
    int Stopping() const;
    void Post(HWND window, UINT message, WPARAM wParam) const;

    ModemController& controller;
    DataLimitValues& limits;
    const SettingsStore& settings;
    UsageMessageTargets& targets;
    CalendarClock calendar;
    volatile LONG completedPasses;
};
