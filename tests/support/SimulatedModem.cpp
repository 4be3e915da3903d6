#include "support/SimulatedModem.h"

#include <stdio.h>

#include "support/WineApp.h"

namespace testsupport {

namespace {

bool PortOpens()
{
    HANDLE port = CreateFileW(SimulatedModem::PortPath(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(port);
    return true;
}

}  // namespace

std::wstring SimulatedModem::Folder()
{
    // Each lane of tools/test (a copy of the prefix) maps COM7 to a folder of its own.
    std::wstring lane = Environment(L"VEROMARK_MODEM_DIR");
    return lane.empty() ? BuildDirPath() + L"\\sim\\modem\\run" : lane;
}

bool SimulatedModem::Start(unsigned long long sent, unsigned long long received)
{
    Stop();
    wchar_t name[64];
    swprintf(name, 64, L"%lu-%lu", GetCurrentProcessId(), GetTickCount());
    instance = name;
    generation = 0;
    std::wstring script = SourceDirPath() + L"\\sim\\modem\\modem.py";
    wchar_t numbers[96];
    swprintf(numbers, 96, L" --sent %I64u --received %I64u", sent, received);
    // Wine starts a Unix program directly; its process handle cannot be waited on, so the
    // modem's own state file says when it is up.
    std::wstring command = L"\"" + script + L"\" --dir \"" + UnixPath(Folder()) + L"\" --instance " + instance +
                           numbers;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    running = WaitUntil([&] { return State(L"Instance") == instance && State(L"Plugged") == L"1"; }, 10000) &&
              WaitUntil(PortOpens, 5000);
    return running;
}

bool SimulatedModem::Stop()
{
    if (!running)
        return true;
    bool told = Control(L"Stop=1");
    running = false;
    bool gone = WaitUntil([&] { return State(L"Ready") == L"0" || State(L"Instance") != instance; }, 5000);
    return told && gone;
}

bool SimulatedModem::Control(const std::wstring& lines)
{
    ++generation;
    std::wstring text = lines + L"\nGeneration=" + std::to_wstring(generation) + L"\n";
    std::string narrow(text.begin(), text.end());
    // Written beside and moved into place, so the modem never reads half a file.
    std::wstring target = Folder() + L"\\control.ini";
    std::wstring temporary = target + L".new";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, narrow.data(), static_cast<DWORD>(narrow.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    std::wstring wanted = std::to_wstring(generation);
    return WaitUntil([&] { return State(L"Applied") == wanted; }, 5000);
}

bool SimulatedModem::SetCounters(unsigned long long sent, unsigned long long received)
{
    return Control(L"Sent=" + std::to_wstring(sent) + L"\nReceived=" + std::to_wstring(received));
}

bool SimulatedModem::SetFault(const std::wstring& fault) { return Control(L"Fault=" + fault); }

bool SimulatedModem::SetTransfer(unsigned long long sentPerSecond, unsigned long long receivedPerSecond)
{
    return Control(L"Transfer=" + std::to_wstring(sentPerSecond) + L"," + std::to_wstring(receivedPerSecond));
}

std::vector<std::string> SimulatedModem::Commands() const
{
    std::vector<std::string> commands;
    std::string text = ReadWholeFile(Folder() + L"\\commands.log");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            break;  // a line still being written
        commands.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return commands;
}

bool SimulatedModem::WaitForCommands(size_t count, DWORD timeoutMs) const
{
    return WaitUntil([&] { return Commands().size() >= count; }, timeoutMs);
}

std::wstring SimulatedModem::State(const wchar_t* key) const
{
    std::string text = ReadWholeFile(Folder() + L"\\state.ini");
    std::wstring wide(text.begin(), text.end());
    std::wstring prefix = std::wstring(key) + L"=";
    size_t start = 0;
    while (start < wide.size()) {
        size_t end = wide.find(L'\n', start);
        if (end == std::wstring::npos)
            end = wide.size();
        std::wstring line = wide.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
        start = end + 1;
    }
    return L"";
}

unsigned long long SimulatedModem::Sent() const { return _wcstoui64(State(L"Sent").c_str(), nullptr, 10); }

unsigned long long SimulatedModem::Received() const { return _wcstoui64(State(L"Received").c_str(), nullptr, 10); }

}  // namespace testsupport
