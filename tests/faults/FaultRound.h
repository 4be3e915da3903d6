// The fault tables of the program's two outside parties, run against the main window in this
// process: the modem's AT port (the simulated modem's fault modes) under the window's own usage
// counter worker, and the Mobile Broadband service (the stand-in's scenario) under the window's
// refreshes and its connection button. What must hold throughout: the counters never go back
// except on a reset, a reset asked for is never lost, the window shows the modem again and
// connects once each fault has gone. tools/soak runs the tables many times over; the faults test
// runs them once.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/MainDialog.h"
#include "support/ScenarioFile.h"
#include "support/DialogAnswerer.h"
#include "support/SimulatedModem.h"

namespace faults {

// The modem of the tables: "QUALCOMM INCORPORATED" with its provisioned profile, connecting and
// disconnecting in 20 ms. Writes the whole section again (after it was taken out).
void WriteModem(const testsupport::ScenarioFile& scenario);
const wchar_t* const MODEM_SECTION = L"Modem1";

// One row of the AT port's table: the simulated modem's fault mode during one worker pass.
struct ModemFault
{
    const wchar_t* mode;
    bool resetDuring;   // the user resets the counters while the modem is in this fault
    bool refusesReset;  // the modem answers the reset with ERROR and counts on
};

// One row of the service's table: one scenario value while the window refreshes and the user
// presses the connection button.
enum ServiceAction
{
    ACTION_REFRESH,           // the window refreshes; the button is not pressed
    ACTION_CONNECT,           // the button is pressed once on a disconnected modem
    ACTION_CONNECT_STUCK,     // pressed; the request never ends, until the network gives up
    ACTION_DISCONNECT_STUCK,  // connected first; the disconnect never ends, until the network ends it
    ACTION_UNPLUG             // the modem's section goes, so the modem is pulled out
};

struct ServiceFault
{
    const char* name;
    const wchar_t* section;  // nullptr: the modem's section
    const wchar_t* key;
    const wchar_t* value;
    ServiceAction action;
    int deviceShown;   // what the window shows under the fault after the action: 0 no modem
    ULONG stateShown;  // the activation state it shows then (0 with no modem or no connection)
    int messageBoxes;  // how many messages the action brings up
};

const std::vector<ModemFault>& ModemFaults();
const std::vector<ServiceFault>& ServiceFaults();

class FaultRun
{
public:
    FaultRun(MainDialog& dialog, testsupport::ScenarioFile& scenario, testsupport::SimulatedModem& modem);

    // Waits for the worker's first pass, then takes the counters as the first reading.
    bool Begin();
    // One pass of the window's own worker thread, woken as the Data limit page wakes it; the
    // counters are checked against the last reading: never lower unless `resetDue`, and lower
    // when it is (the modem's reset took effect). False when the pass did not end in time.
    bool WorkerPass(const char* where, bool resetDue = false);
    // The user's "Reset Counters": the counters read 0 at once and the worker resets the modem.
    void ResetCounters(const char* where);

    // Rows `first` to `first + count - 1` of the service table (taken round), each paired with
    // the modem fault of the same index (taken round), each followed by recovery: the window
    // shows the modem disconnected again, a pass reads the modem's counters again.
    void RunRows(size_t first, size_t count);
    // The service's table alone (no pass of the worker waited for), then a connect cycle.
    void RunServiceRows();
    // Rows of the modem's table alone.
    void RunModemRows(const std::vector<ModemFault>& rows);
    // The connection button through a whole connect and disconnect.
    bool ConnectCycle(const char* where);

    void Problem(const std::string& text);
    const std::vector<std::string>& Problems() const { return problems; }
    int Passes() const { return passes; }
    int MessageBoxes() { return static_cast<int>(answers.Texts().size()); }

private:
    void Click();
    bool WaitShown(int device, ULONG state, DWORD timeoutMs);
    void ApplyServiceFault(const ServiceFault& row, bool on);
    void RunServiceAction(const ServiceFault& row, const std::string& where);
    void Recover(const std::string& where, bool replugged, bool readModem, bool resetPending);
    // One row of either table or both at once (null: that side as it should be).
    void RunRow(const ServiceFault* row, const ModemFault* fault);

    MainDialog& dialog;
    testsupport::ScenarioFile& scenario;
    testsupport::SimulatedModem& modem;
    testsupport::MessageBoxAnswers answers;
    ULONGLONG lastUpload;
    ULONGLONG lastDownload;
    int passes;
    std::vector<std::string> problems;
};

// Click times two seconds apart, past the button's once-a-second guard.
ULONGLONG NextClickTime();

void Pump();

}  // namespace faults
