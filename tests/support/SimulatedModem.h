// The simulated modem (sim/modem/modem.py) for a test: started on the prefix's COM7 with the
// counters and faults the test chooses, stopped when the object goes. Only one can run at a time
// in a prefix (tests that start it take their lane of tools/test to themselves but for tests
// that never touch the port: tests/CMakeLists.txt).
#pragma once

#include <windows.h>
#include <string>
#include <vector>

namespace testsupport {

class SimulatedModem
{
public:
    // How the port appears in the prefix.
    static const wchar_t* PortName() { return L"COM7"; }
    static const wchar_t* PortPath() { return L"\\\\.\\COM7"; }
    static const wchar_t* FriendlyName() { return L"Quectel USB AT Port (COM7)"; }
    // The port that only the device map lists, and the parallel port node discovery skips.
    static const wchar_t* PlainPortPath() { return L"\\\\.\\COM8"; }
    static const wchar_t* ParallelPortName() { return L"ECP Printer Port (LPT1)"; }

    SimulatedModem() = default;
    SimulatedModem(const SimulatedModem&) = delete;
    SimulatedModem& operator=(const SimulatedModem&) = delete;
    ~SimulatedModem() { Stop(); }

    // Starts a fresh modem (a previous one is ended) and waits until its port can be opened.
    bool Start(unsigned long long sent = 0, unsigned long long received = 0);
    // Ends it and waits until its port is gone.
    bool Stop();
    bool IsRunning() const { return running; }

    // Applies `key=value` lines (see sim/README.md) and waits until the modem took them.
    bool Control(const std::wstring& lines);
    bool SetCounters(unsigned long long sent, unsigned long long received);
    // "none", "silent", "garbage", "nocolon", "onenumber", "huge", "split", "slow", "unplug", "busy".
    bool SetFault(const std::wstring& fault);
    // A data transfer that makes the counters grow by these many bytes per second.
    bool SetTransfer(unsigned long long sentPerSecond, unsigned long long receivedPerSecond);
    bool Unplug() { return Control(L"Plugged=0"); }
    bool Plug() { return Control(L"Fault=none\nPlugged=1"); }

    // The command lines received so far, without their carriage returns.
    std::vector<std::string> Commands() const;
    bool ClearCommands() { return Control(L"ClearCommands=1"); }
    // Waits until at least `count` commands arrived.
    bool WaitForCommands(size_t count, DWORD timeoutMs = 5000) const;
    // A value of the modem's state file: Sent, Received, Echo, SavePeriod, Fault, Plugged, ...
    std::wstring State(const wchar_t* key) const;
    unsigned long long Sent() const;
    unsigned long long Received() const;

    // The folder of its files (Windows path).
    static std::wstring Folder();

private:
    int generation = 0;
    bool running = false;
    std::wstring instance;
};

}  // namespace testsupport
