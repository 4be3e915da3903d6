#include "app/UsageCounterWorker.h"

#include "app/AppMessages.h"
#include "app/CounterReply.h"
#include "app/ModemController.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "serial/AtExchange.h"
#include "serial/SerialPort.h"

const wchar_t* const AT_PORT_NAME = L"Quectel USB AT Port";

namespace {

// The AT port's line and time-outs: a reply is read until its final result code, for 500 ms at
// the latest, a write gives up after 100 ms, so a pass of four exchanges on the modem's port is
// bounded by about two and a half seconds; against a modem that answers it takes milliseconds.
const DWORD AT_BAUD_RATE = 115200;
const DWORD AT_QUEUE_SIZE = 2000;
const DWORD AT_READ_INTERVAL_MS = 0;
const DWORD AT_READ_TOTAL_MS = 500;
const DWORD AT_READ_MULTIPLIER_MS = 0;
const DWORD AT_WRITE_MULTIPLIER_MS = 0;
const DWORD AT_WRITE_TOTAL_MS = 100;

// Whether a modem answers on the port at all.
const char* const COMMAND_ATTENTION = "AT\r";
const char* const COMMAND_RESET_COUNTERS = "AT+QGDCNT=0\r";
// Has the modem store its counters every 31 seconds, so that they survive its restart.
const char* const COMMAND_SAVE_PERIOD = "AT+QAUGDCNT=31\r";
const char* const COMMAND_READ_COUNTERS = "AT+QGDCNT?\r";

// Writes the command and reads its reply until the modem's final result code, with the port's
// read time-out as the bound for a silent or slow modem; the reply is terminated in `reply`. A
// failed write does not end the pass: the reads then find nothing to parse.
AtReply Exchange(SerialPort& port, const char* command, char (&reply)[AT_REPLY_BUFFER])
{
    return ExchangeAtCommand(port, command, reply, AT_REPLY_BUFFER, AT_READ_TOTAL_MS);
}

}  // namespace

int IsAtPortName(const wchar_t* friendlyName)
{
    if (!friendlyName)
        return 0;
    WString name;
    name = friendlyName;
    return name.FindNoCase(AT_PORT_NAME) ? 1 : 0;
}

UsageCounterWorker::UsageCounterWorker(ModemController& controller, DataLimitValues& limits,
                                       const SettingsStore& settings, UsageMessageTargets& targets)
    : controller(controller), limits(limits), settings(settings), targets(targets), calendar(LocalCalendarTime),
      completedPasses(0)
{
}

DWORD UsageCounterWorker::Routine(void* context, DWORD) { return static_cast<UsageCounterWorker*>(context)->Run(); }

DWORD UsageCounterWorker::Run()
{
    RestoreCounts();
    SerialPort port;
    port.Initialize();
    while (!Stopping()) {
        RunPass(port);
        if (Stopping())
            break;
        controller.WaitForWake(USAGE_POLL_PERIOD_MS);
    }
    port.Reset();
    return 0;
}

void UsageCounterWorker::RunPass(SerialPort& port)
{
    port.EnumeratePorts(&UsageCounterWorker::PortCallback, this);
    InterlockedIncrement(&completedPasses);
}

int UsageCounterWorker::PortCallback(const WString& friendlyName, const WString& path, void* context, SerialPort* port)
{
    if (!port)
        return 0;
    return static_cast<UsageCounterWorker*>(context)->PollPort(friendlyName, path, *port);
}

int UsageCounterWorker::Stopping() const { return controller.WorkerStopRequested(); }

int UsageCounterWorker::PollPort(const WString& friendlyName, const WString& path, SerialPort& port)
{
    if (!IsAtPortName(friendlyName))
        return 1;
    if (Stopping())
        return 0;
    port.SetPath(path);
    port.Configure(AT_BAUD_RATE, AT_QUEUE_SIZE, AT_QUEUE_SIZE, AT_READ_INTERVAL_MS, AT_READ_TOTAL_MS,
                   AT_READ_MULTIPLIER_MS, AT_WRITE_MULTIPLIER_MS, AT_WRITE_TOTAL_MS);
    // Absent or held by another program: another port of the name may be the modem (a stale
    // device node or a second modem can be listed first); failing all, the next cycle tries again.
    if (!port.Open())
        return 1;
    char reply[AT_REPLY_BUFFER];
    if (Exchange(port, COMMAND_ATTENTION, reply).final != AT_FINAL_OK) {
        port.Close();
        return Stopping() ? 0 : 1;
    }
    ApplyPeriod();

    int reset = 0;
    {
        ModemController::Shared shared(controller);
        reset = shared.ResetRequested();
    }
    // Each exchange can take half a second against a silent modem: a stop request ends the pass
    // between them, so closing the window never waits for a whole pass.
    if (reset && !Stopping()) {
        // The period's count was zeroed when the reset was asked for; the modem's own counters
        // only move the base the next reading is counted from. A modem that took nothing
        // (unplugged, gone silent) gets the reset in the next pass; one that refuses it keeps
        // counting on from where it was, which the count follows.
        AtFinalResult result = Exchange(port, COMMAND_RESET_COUNTERS, reply).final;
        if (result != AT_FINAL_NONE) {
            ModemController::Shared shared(controller);
            if (result == AT_FINAL_OK) {
                shared.Upload().CounterReset();
                shared.Download().CounterReset();
            }
            shared.SetResetRequested(0);
            StoreCounts();
        }
    }
    if (!Stopping())
        Exchange(port, COMMAND_SAVE_PERIOD, reply);
    if (!Stopping()) {
        size_t count = Exchange(port, COMMAND_READ_COUNTERS, reply).count;
        if (count > 0)
            TakeCounterReply(reply, count);
    }
    port.Close();
    return 0;
}

void UsageCounterWorker::ApplyPeriod()
{
    SYSTEMTIME now = {};
    if (!calendar(&now))
        return;
    // The settings accesses too are made under the lock the Data limit page writes under.
    ModemController::Shared shared(controller);
    DWORD lastTick = settings.Read(SETTING_DATA_LIMIT_LAST_TICK);
    PeriodStep step = NextLimitPeriod(limits, lastTick, now);
    if (step.daysChanged) {
        limits.daysUntil = step.daysUntil;
        settings.Write(SETTING_DATA_LIMIT_DAYS_UNTIL, step.daysUntil);
    }
    if (step.storeLastTick)
        settings.Write(SETTING_DATA_LIMIT_LAST_TICK, step.lastTick);
    if (step.resetCounters) {
        // The period's totals are kept as the previous period's before they go.
        shared.History().StartPeriod(DayNumber(now), shared.Download().Total(), shared.Upload().Total());
        // The new period counts from 0 at once, whether or not the modem takes its reset.
        shared.Upload().StartPeriod();
        shared.Download().StartPeriod();
        shared.SetResetRequested(1);
        StoreCounts();
    }
    if (step.daysChanged)
        Post(targets.DataLimitWindow(), MSG_DAYS_UNTIL_CHANGED, 0);
}

void UsageCounterWorker::RestoreCounts()
{
    WString record;
    settings.Read(SETTING_USAGE_HISTORY, record);
    ModemController::Shared shared(controller);
    // A damaged or foreign record leaves the history empty: it starts afresh.
    if (shared.History().Count() == 0 && !shared.History().HasPrevious())
        shared.History().Parse(record);
    // A reset the user asked for before this ran is newer than anything stored.
    if (shared.Upload().IsKnown() || shared.Download().IsKnown())
        return;
    shared.Upload().Restore(settings.Read(SETTING_PERIOD_UPLOAD), settings.Read(SETTING_COUNTER_UPLOAD));
    shared.Download().Restore(settings.Read(SETTING_PERIOD_DOWNLOAD), settings.Read(SETTING_COUNTER_DOWNLOAD));
}

void UsageCounterWorker::StoreCounts()
{
    ModemController::Shared shared(controller);
    settings.Write(SETTING_PERIOD_UPLOAD, shared.Upload().Total());
    settings.Write(SETTING_COUNTER_UPLOAD, shared.Upload().LastReading());
    settings.Write(SETTING_PERIOD_DOWNLOAD, shared.Download().Total());
    settings.Write(SETTING_COUNTER_DOWNLOAD, shared.Download().LastReading());
    WString record;
    shared.History().Serialize(record);
    settings.Write(SETTING_USAGE_HISTORY, record);
}

void UsageCounterWorker::TakeCounterReply(const char* reply, size_t count)
{
    CounterReply parsed = ParseCounterReply(reply, count);
    if (!parsed.hasColon)
        return;
    ULONGLONG download = 0;
    int downloadKnown = 0;
    DataLimitValues values;
    // The local calendar day the reading's growth belongs to.
    SYSTEMTIME now = {};
    LONG today = calendar(&now) ? DayNumber(now) : NO_DAY;
    {
        ModemController::Shared shared(controller);
        ULONGLONG uploadBefore = shared.Upload().Total();
        ULONGLONG downloadBefore = shared.Download().Total();
        if (parsed.numbers >= 1)
            shared.Upload().Take(parsed.sent);
        if (parsed.numbers >= 2)
            shared.Download().Take(parsed.received);
        // What the count grew by is what today grew by; a count only grows.
        if (today != NO_DAY)
            shared.History().Add(today, shared.Download().Total() - downloadBefore,
                                 shared.Upload().Total() - uploadBefore);
        if (parsed.numbers >= 1)
            StoreCounts();
        download = shared.DownloadBytes();
        downloadKnown = shared.Download().IsKnown();
        // One consistent set: the Data limit page writes them under the same lock.
        values = limits;
    }
    Post(targets.StatusWindow(), MSG_USAGE_CHANGED, 0);
    Post(targets.HistoryWindow(), MSG_USAGE_CHANGED, 0);
    // No warning about a count that was never read.
    if (!downloadKnown)
        return;
    int level = EvaluateLimit(download, values);
    if (level == LIMIT_LEVEL_REACHED)
        Post(targets.MainWindow(), MSG_LIMIT_REACHED, 0);
    else if (level == LIMIT_LEVEL_NEARLY_REACHED)
        Post(targets.MainWindow(), MSG_LIMIT_NEARLY_REACHED, 0);
    Post(targets.StatusWindow(), MSG_LIMIT_LEVEL, static_cast<WPARAM>(level));
}

void UsageCounterWorker::Post(HWND window, UINT message, WPARAM wParam) const
{
    if (window)
        PostMessageW(window, message, wParam, 0);
}
