#include "CrashRun.h"

#include <vector>

#include "support/WineApp.h"

namespace crashtest {

using testsupport::DeleteTree;

std::wstring FreshRunFolder(const std::wstring& name)
{
    std::wstring runs = testsupport::BuildDirPath() + L"\\crash-runs";
    CreateDirectoryW(runs.c_str(), nullptr);
    std::wstring folder = runs + L"\\" + name;
    DeleteTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring DeepRunRoot(const std::wstring& name) { return L"C:\\crash-runs\\" + name; }

std::wstring FreshDeepRunFolder(const std::wstring& name, const std::wstring& segment, size_t length)
{
    CreateDirectoryW(L"C:\\crash-runs", nullptr);
    std::wstring path = DeepRunRoot(name);
    DeleteTree(path);
    CreateDirectoryW(path.c_str(), nullptr);
    while (path.size() + 1 < length) {
        size_t room = length - path.size() - 1;
        size_t take = segment.size() < room ? segment.size() : room;
        // One character left over would make a level of no name.
        if (room - take == 1)
            --take;
        std::wstring part = segment.substr(0, take);
        // Windows drops a name's trailing spaces and dots: a cut name ends in a letter instead.
        for (size_t i = part.size(); i > 0 && (part[i - 1] == L' ' || part[i - 1] == L'.'); --i)
            part[i - 1] = L'x';
        path += L"\\" + part;
        CreateDirectoryW(path.c_str(), nullptr);
    }
    return path;
}

std::wstring CrashTargetPath()
{
    return testsupport::BuildDirPath() + L"\\tests\\support\\crashtarget\\crash_target.exe";
}

std::wstring PlaceCrashTarget(const std::wstring& folder)
{
    std::wstring exe = folder + L"\\crash_target.exe";
    CopyFileW(CrashTargetPath().c_str(), exe.c_str(), FALSE);
    return exe;
}

RunResult RunToEnd(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs,
                   const std::wstring& extraEnvironment)
{
    RunResult run;
    std::vector<wchar_t> environment;
    if (!extraEnvironment.empty()) {
        // The given entries replace the ones of the same names.
        std::vector<std::wstring> names;
        for (size_t at = 0; at < extraEnvironment.size();) {
            size_t end = extraEnvironment.find(L'\n', at);
            if (end == std::wstring::npos)
                end = extraEnvironment.size();
            std::wstring entry = extraEnvironment.substr(at, end - at);
            names.push_back(entry.substr(0, entry.find(L'=') + 1));
            at = end + 1;
        }
        wchar_t* block = GetEnvironmentStringsW();
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
            bool replaced = false;
            for (const std::wstring& name : names)
                replaced = replaced || _wcsnicmp(entry, name.c_str(), name.size()) == 0;
            if (!replaced)
                environment.insert(environment.end(), entry, entry + wcslen(entry) + 1);
        }
        FreeEnvironmentStringsW(block);
        size_t start = 0;
        while (start < extraEnvironment.size()) {
            size_t end = extraEnvironment.find(L'\n', start);
            if (end == std::wstring::npos)
                end = extraEnvironment.size();
            environment.insert(environment.end(), extraEnvironment.begin() + start, extraEnvironment.begin() + end);
            environment.push_back(0);
            start = end + 1;
        }
        environment.push_back(0);
    }
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.empty() ? nullptr : environment.data(), nullptr, &startup, &info))
        return run;
    run.started = true;
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(info.hProcess, &run.exitCode);
    } else {
        run.exitCode = STILL_ACTIVE;
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return run;
}

std::string ReadFileBytes(const std::wstring& path) { return testsupport::ReadWholeFile(path); }

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Utf8(const std::wstring& text)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string out(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], bytes, nullptr, nullptr);
    return out;
}

std::string ReadDumpWithDebugger(const std::wstring& dumpPath)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, &inherit, 0) || !CreatePipe(&outputRead, &outputWrite, &inherit, 0))
        return std::string();
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    const char commands[] = "info exception\nbt\nquit\n";
    DWORD written = 0;
    WriteFile(inputWrite, commands, sizeof(commands) - 1, &written, nullptr);
    CloseHandle(inputWrite);

    // The reader takes its command line in the ANSI code page, which may lack letters of the
    // dump's folder: it starts in that folder and is given the file's name alone.
    size_t slash = dumpPath.find_last_of(L'\\');
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : dumpPath.substr(0, slash);
    std::wstring commandLine = L"winedbg.exe \"" + dumpPath.substr(slash == std::wstring::npos ? 0 : slash + 1) + L"\"";
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup = {sizeof(startup)};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION info = {};
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        // The pipe ends when the reader quits; a reader that hangs is ended after a minute.
        DWORD deadline = GetTickCount() + 60000;
        for (;;) {
            DWORD available = 0;
            if (!PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr))
                break;
            if (available == 0) {
                if (WaitForSingleObject(info.hProcess, 50) == WAIT_OBJECT_0) {
                    if (!PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr) || available == 0)
                        break;
                }
                if (GetTickCount() > deadline) {
                    TerminateProcess(info.hProcess, 1);
                    break;
                }
                continue;
            }
            if (!ReadFile(outputRead, buffer, sizeof(buffer), &read, nullptr) || read == 0)
                break;
            output.append(buffer, read);
        }
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(outputRead);
    return output;
}

HWND WaitForProcessWindow(DWORD processId, const std::function<bool(HWND)>& wanted, DWORD timeoutMs)
{
    HWND found = nullptr;
    testsupport::WaitUntil(
        [&] {
            for (HWND w : testsupport::TopLevelWindowsOf(processId))
                if (IsWindowVisible(w) && wanted(w))
                    found = w;
            return found != nullptr;
        },
        timeoutMs, 50);
    return found;
}

HWND WaitForProblemReportWindow(DWORD processId, DWORD timeoutMs)
{
    return WaitForProcessWindow(
        processId, [](HWND w) { return testsupport::WindowText(w) == L"Veromark 4G Utility"; }, timeoutMs);
}

}  // namespace crashtest
