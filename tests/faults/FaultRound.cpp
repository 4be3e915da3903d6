#include "faults/FaultRound.h"

#include "support/WineApp.h"

#include <cstdio>

namespace faults {

namespace {

struct Baseline
{
    const wchar_t* key;
    const wchar_t* value;
};

// WriteModem writes these values and ApplyServiceFault goes back to them. A fault row on the
// modem's section whose key has a normal value needs that key here, or the end of the row would
// leave the key empty.
const Baseline MODEM_BASELINE[] = {
    {L"Manufacturer", L"QUALCOMM INCORPORATED"},
    {L"Provider", L"Veromark Mobile"},
    {L"RegisterState", L"3"},
    {L"IccId", L"8949"},
    {L"Imsi", L"262"},
    {L"ConnectDelayMs", L"20"},
    {L"DisconnectDelayMs", L"20"},
    {L"ActivationState", L"3"},
};

// The comparison is exact, case included. Null means that the key has no normal value, which the
// caller turns into an empty one.
const wchar_t* BaselineValue(const wchar_t* key)
{
    for (const Baseline& entry : MODEM_BASELINE)
        if (wcscmp(entry.key, key) == 0)
            return entry.value;
    return nullptr;
}

// Cuts each wide character down to one char, which is enough for plain ASCII mode names such as
// "silent".
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The activation state that stands for disconnected, the same 3 that the scenario gets as
// ActivationState.
const ULONG DEACTIVATED = 3;
// Far more than the modem transfers during a row, so a count at or above it afterwards can only be
// one that was never reset.
const unsigned long long RESET_MARK = 1000000000000ULL;

}  // namespace

ULONGLONG NextClickTime()
{
    // Being static, the time runs on across dialogs in the same process: 2000 on the first call,
    // 4000 on the second.
    static ULONGLONG clickTime = 0;
    return clickTime += 2000;
}

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void WriteModem(const testsupport::ScenarioFile& scenario)
{
    for (const Baseline& entry : MODEM_BASELINE)
        scenario.Set(MODEM_SECTION, entry.key, entry.value);
    scenario.AddProfile(L"001.xml", testsupport::MinimalProfile(
                                        L"<Name>!!##MBIMModemProvisionedContextInternetProfile##8949</Name>", L"262"));
}

const std::vector<ModemFault>& ModemFaults()
{
    // Every fault mode of the simulated modem; a reset asked for during the faults that leave
    // nothing (or nothing but noise) on the line, where it must wait for a modem that answers.
    static const std::vector<ModemFault> table = {
        {L"silent", true, false},     {L"garbage", true, false}, {L"nocolon", false, false},
        {L"onenumber", false, false}, {L"huge", false, false},   {L"split", false, false},
        {L"slow", true, false},       {L"unplug", true, false},  {L"busy", true, false},
        {L"refusereset", true, true}, {L"none", false, false},
    };
    return table;
}

const std::vector<ServiceFault>& ServiceFaults()
{
    // What the service can do to the program: fail every call (stopped), be missing, fail single
    // calls, refuse or never finish a request, lose the modem or parts of it. Under each, the
    // window shows what the service says, and no more.
    static const std::vector<ServiceFault> table = {
        {"service stopped: every call fails", L"Fail", L"*", L"0x800706BA", ACTION_CONNECT, 0, 0, 0},
        {"service classes missing", L"Service", L"Unavailable",
         L"MbnInterfaceManager,MbnConnectionManager,MbnConnectionProfileManager", ACTION_REFRESH, 0, 0, 0},
        {"interface list fails", L"Fail", L"IMbnInterfaceManager.GetInterfaces", L"E_FAIL", ACTION_REFRESH, 0, 0, 0},
        {"every call of the modem fails", nullptr, L"Fail.*", L"E_FAIL", ACTION_CONNECT, 0, 0, 0},
        {"modem pulled out", nullptr, nullptr, nullptr, ACTION_UNPLUG, 0, 0, 0},
        {"connection state unreadable", nullptr, L"Fail.IMbnConnection.GetConnectionState", L"E_FAIL", ACTION_REFRESH,
         1, DEACTIVATED, 0},
        {"connect refused at once", nullptr, L"Fail.IMbnConnection.Connect", L"E_ACCESSDENIED", ACTION_CONNECT, 1,
         DEACTIVATED, 1},
        {"network refuses the connection", nullptr, L"ConnectOutcome", L"refuse", ACTION_CONNECT, 1, DEACTIVATED, 1},
        {"connect never completes", nullptr, L"ConnectDelayMs", L"never", ACTION_CONNECT_STUCK, 1, DEACTIVATED, 0},
        {"connect completes late", nullptr, L"ConnectDelayMs", L"1500", ACTION_CONNECT, 1, 1, 0},
        {"disconnect never completes", nullptr, L"DisconnectDelayMs", L"never", ACTION_DISCONNECT_STUCK, 1, DEACTIVATED,
         0},
        {"profiles cannot be listed", L"Fail", L"IMbnConnectionProfileManager.GetConnectionProfiles", L"E_FAIL",
         ACTION_CONNECT, 1, DEACTIVATED, 1},
        {"status interfaces missing", nullptr, L"Missing",
         L"IMbnSignal,IMbnRegistration,IMbnSubscriberInformation,IMbnPinManager", ACTION_REFRESH, 1, DEACTIVATED, 0},
        {"no connection object", nullptr, L"Missing", L"IMbnConnection", ACTION_CONNECT, 1, 0, 0},
    };
    return table;
}

// The three objects are kept by reference and must outlive the run.
FaultRun::FaultRun(MainDialog& dialog, testsupport::ScenarioFile& scenario, testsupport::SimulatedModem& modem)
    : dialog(dialog), scenario(scenario), modem(modem), lastUpload(0), lastDownload(0), passes(0)
{
}

// The text is printed and flushed at once as well as kept, so it can be seen even if a later row
// hangs or crashes.
void FaultRun::Problem(const std::string& text)
{
    problems.push_back(text);
    std::printf("  problem: %s\n", text.c_str());
    std::fflush(stdout);
}

bool FaultRun::Begin()
{
    UsageCounterWorker& worker = dialog.UsageWorker();
    if (!testsupport::WaitUntil([&] { return worker.CompletedPasses() >= 1; }, 10000, 5)) {
        Problem("the worker's first pass did not end");
        return false;
    }
    dialog.Controller().GetCounters(&lastUpload, &lastDownload);
    return true;
}

bool FaultRun::WorkerPass(const char* where, bool resetDue)
{
    UsageCounterWorker& worker = dialog.UsageWorker();
    LONG before = worker.CompletedPasses();
    dialog.Controller().WakeWorker();
    // Three exchanges of at most 600 ms each, and a loaded machine.
    if (!testsupport::WaitUntil([&] { return worker.CompletedPasses() != before; }, 8000, 5)) {
        Problem(std::string(where) + ": the worker's pass did not end");
        return false;
    }
    ++passes;
    ULONGLONG upload = 0, download = 0;
    dialog.Controller().GetCounters(&upload, &download);
    if (resetDue) {
        if (download >= lastDownload && lastDownload > 0)
            Problem(std::string(where) + ": the counters were due for their reset but went on from " +
                    std::to_string(lastDownload) + " to " + std::to_string(download));
    } else if (upload < lastUpload || download < lastDownload)
        Problem(std::string(where) + ": the counters went back from " + std::to_string(lastUpload) + "," +
                std::to_string(lastDownload) + " to " + std::to_string(upload) + "," + std::to_string(download));
    lastUpload = upload;
    lastDownload = download;
    return true;
}

void FaultRun::ResetCounters(const char* where)
{
    UsageCounterWorker& worker = dialog.UsageWorker();
    // The count is taken before the reset for the same reason as in WorkerPass: the reset itself
    // starts the pass that is waited for below.
    LONG before = worker.CompletedPasses();
    dialog.ResetCounters();
    // Starting at 1 makes a read that writes nothing show up as a problem.
    ULONGLONG upload = 1, download = 1;
    dialog.Controller().GetCounters(&upload, &download);
    if (upload != 0 || download != 0)
        Problem(std::string(where) + ": the counters did not read 0 right after the reset");
    lastUpload = 0;
    lastDownload = 0;
    // The reset wakes the worker itself: that pass is waited for, so the next one starts afresh.
    if (!testsupport::WaitUntil([&] { return worker.CompletedPasses() != before; }, 8000, 5))
        Problem(std::string(where) + ": the pass the reset woke did not end");
    ++passes;
    // The pass may have counted new data since the reset, so its result, not 0, becomes the
    // reading that later passes are compared with.
    dialog.Controller().GetCounters(&upload, &download);
    lastUpload = upload;
    lastDownload = download;
}

// Sends the window the notification that its static control sends when clicked. The call returns
// only after the window has handled it, so callers can wait for the outcome right away.
void FaultRun::Click()
{
    HWND window = dialog.Window();
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CONNECTION_BUTTON, STN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_CONNECTION_BUTTON)));
}

// With device 0 the state is not compared, since without a modem there is no connection to show.
bool FaultRun::WaitShown(int device, ULONG state, DWORD timeoutMs)
{
    return testsupport::WaitUntil(
        [&] { return dialog.ShownDevice() == device && (device == 0 || dialog.ShownConnectionState() == state); },
        timeoutMs, 5);
}

bool FaultRun::ConnectCycle(const char* where)
{
    Click();
    if (!WaitShown(1, 1, 5000)) {
        Problem(std::string(where) + ": did not connect");
        return false;
    }
    Click();
    if (!WaitShown(1, DEACTIVATED, 5000)) {
        Problem(std::string(where) + ": did not disconnect");
        return false;
    }
    return true;
}

void FaultRun::ApplyServiceFault(const ServiceFault& row, bool on)
{
    if (row.action == ACTION_UNPLUG) {
        if (on)
            scenario.Remove(MODEM_SECTION);
        else
            WriteModem(scenario);
        return;
    }
    const wchar_t* section = row.section ? row.section : MODEM_SECTION;
    if (on) {
        scenario.Set(section, row.key, row.value);
        return;
    }
    // Back to the modem's own value, or to none: an empty value is no failure, no missing
    // part, no refusal.
    const wchar_t* baseline = row.section ? nullptr : BaselineValue(row.key);
    scenario.Set(section, row.key, baseline ? baseline : L"");
}

void FaultRun::RunServiceAction(const ServiceFault& row, const std::string& where)
{
    int boxes = MessageBoxes();
    switch (row.action) {
    case ACTION_REFRESH:
        dialog.Refresh();
        break;
    case ACTION_CONNECT:
        dialog.Refresh();
        Click();
        break;
    case ACTION_CONNECT_STUCK:
        dialog.Refresh();
        Click();
        if (!WaitShown(1, 2, 5000))
            Problem(where + ": the connection was not shown connecting");
        // Pressed again while connecting: nothing happens.
        Click();
        // The network gives up on the request.
        scenario.Set(MODEM_SECTION, L"ActivationState", L"3");
        break;
    case ACTION_DISCONNECT_STUCK:
        dialog.Refresh();
        Click();
        if (!WaitShown(1, 1, 5000))
            Problem(where + ": did not connect");
        Click();
        if (!WaitShown(1, 4, 5000))
            Problem(where + ": the connection was not shown disconnecting");
        Click();
        // The network ends the connection.
        scenario.Set(MODEM_SECTION, L"ActivationState", L"3");
        break;
    case ACTION_UNPLUG:
        // The stand-in tells the window as Windows tells of the modem's ports going.
        break;
    }
    if (!WaitShown(row.deviceShown, row.stateShown, 6000))
        Problem(where + ": the window shows device " + std::to_string(dialog.ShownDevice()) + " state " +
                std::to_string(dialog.ShownConnectionState()) + ", not " + std::to_string(row.deviceShown) + " " +
                std::to_string(row.stateShown));
    if (row.messageBoxes > 0)
        answers.WaitForBoxes(boxes + row.messageBoxes, 5000);
    else
        // Whatever the action had posted to the window is handled now; a message box it brought
        // would be answered (and counted) before its handling returns.
        Pump();
    if (MessageBoxes() != boxes + row.messageBoxes)
        Problem(where + ": " + std::to_string(MessageBoxes() - boxes) + " messages, not " +
                std::to_string(row.messageBoxes));
}

void FaultRun::Recover(const std::string& where, bool replugged, bool readModem, bool resetPending)
{
    // The window finds the modem again: for a modem that comes back, through the port arrival
    // the stand-in announces (the window's refresh follows within seconds); otherwise at the next
    // refresh.
    if (!replugged)
        dialog.Refresh();
    if (!WaitShown(1, dialog.ShownConnectionState() == 1 ? 1 : DEACTIVATED, replugged ? 8000 : 2000))
        Problem(where + ": the modem is not shown after the fault went (device " +
                std::to_string(dialog.ShownDevice()) + " state " + std::to_string(dialog.ShownConnectionState()) + ")");
    // A row that ended connected is disconnected again.
    if (dialog.ShownDevice() == 1 && dialog.ShownConnectionState() == 1) {
        Click();
        if (!WaitShown(1, DEACTIVATED, 5000))
            Problem(where + ": did not disconnect after the fault went");
    }
    if (!readModem)
        return;
    // The usage counter reads the modem again; a reply still on its way from the faulty pass
    // may fill the first reads, so up to three passes.
    bool caughtUp = false;
    for (int attempt = 0; attempt < 3 && !caughtUp; ++attempt) {
        unsigned long long received = modem.Received();
        if (!WorkerPass((where + ": recovery").c_str()))
            return;
        caughtUp = lastDownload >= received && lastDownload <= modem.Received();
    }
    if (!caughtUp)
        Problem(where + ": the counters did not catch up with the modem's (" + std::to_string(lastDownload) +
                " against " + std::to_string(modem.Received()) + ")");
    if (resetPending && modem.Received() >= RESET_MARK)
        Problem(where + ": the reset asked for during the fault was lost (the modem counts " +
                std::to_string(modem.Received()) + ")");
}

void FaultRun::RunRow(const ServiceFault* row, const ModemFault* fault)
{
    std::string where = std::string(row ? row->name : "service as it should be") + " / modem " +
                        (fault ? Narrow(fault->mode) : std::string("as it should be"));
    dialog.Refresh();
    if (!WaitShown(1, DEACTIVATED, 2000))
        Problem(where + ": not disconnected before the row");

    if (fault && !modem.SetFault(fault->mode))
        Problem(where + ": the modem did not take its fault");
    if (row)
        ApplyServiceFault(*row, true);
    bool reset = fault && fault->resetDuring;
    bool refused = reset && fault->refusesReset;
    if (reset && !refused) {
        // A lot of data since the last reading: a modem whose counters were reset counts far
        // below this afterwards, one that missed the reset at or above it.
        if (!modem.SetCounters(modem.Sent() + RESET_MARK, modem.Received() + RESET_MARK))
            Problem(where + ": the modem did not take its counters");
    }
    if (reset)
        ResetCounters((where + ": reset").c_str());
    // A modem that refused the reset counts on from where it was: the period's count is what
    // arrives after the reset.
    const unsigned long long DATA_AFTER_RESET = 3 * 1048576;
    unsigned long long receivedAtReset = modem.Received();
    if (refused && !modem.SetCounters(modem.Sent() + DATA_AFTER_RESET, receivedAtReset + DATA_AFTER_RESET))
        Problem(where + ": the modem did not take its counters");
    if (row)
        RunServiceAction(*row, where);
    if (fault)
        WorkerPass((where + ": under the fault").c_str());
    // What arrived since the reset: the 3 MB and what the transfer added (also between the reset's
    // reading and `receivedAtReset`, a few seconds of it), never the modem's total.
    const unsigned long long TRANSFER_SLACK = 1048576;
    if (refused &&
        (lastDownload < DATA_AFTER_RESET || lastDownload > modem.Received() - receivedAtReset + TRANSFER_SLACK))
        Problem(where + ": after a refused reset the count is " + std::to_string(lastDownload) + ", not the " +
                std::to_string(modem.Received() - receivedAtReset) + " bytes that arrived since");

    if (row)
        ApplyServiceFault(*row, false);
    if (fault && !modem.Plug())
        Problem(where + ": the modem did not come back");
    // Once the modem takes a reset again, the count and its counters agree again.
    if (refused)
        ResetCounters((where + ": reset taken").c_str());
    Recover(where, row && row->action == ACTION_UNPLUG, fault != nullptr, reset && !refused);
}

void FaultRun::RunRows(size_t first, size_t count)
{
    const std::vector<ServiceFault>& service = ServiceFaults();
    const std::vector<ModemFault>& modemFaults = ModemFaults();
    // The tables have 14 and 10 rows, so the pairs shift on each round: index 0 pairs both first
    // rows, index 14 pairs the first service row with the fifth modem fault. The pairs repeat
    // after 70 rows.
    for (size_t i = first; i < first + count; ++i)
        RunRow(&service[i % service.size()], &modemFaults[i % modemFaults.size()]);
    dialog.Refresh();
    // A connect that fails is noted as a problem inside, so the result is not looked at.
    ConnectCycle("after the rows");
}

void FaultRun::RunServiceRows()
{
    for (const ServiceFault& row : ServiceFaults())
        RunRow(&row, nullptr);
    dialog.Refresh();
    ConnectCycle("after the service's rows");
}

void FaultRun::RunModemRows(const std::vector<ModemFault>& rows)
{
    for (const ModemFault& fault : rows)
        RunRow(nullptr, &fault);
}

}  // namespace faults
