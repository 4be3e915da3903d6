// Test helpers for the Mobile Broadband stand-in: a private scenario file per test (pointed at
// through VEROMARK_MBN_SCENARIO, which child processes inherit), single-value edits that keep the
// rest of the file (such as the call counts), and the stand-in's live-object counters.
// Header only, so the modem and controller tests can both include it.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

// Holds the stand-in's own cross-process lock on the scenario file for a scope.
class ScenarioLock
{
public:
    ScenarioLock() : mutex(CreateMutexW(nullptr, FALSE, L"Local\\VeromarkMbnSimScenario"))
    {
        if (mutex)
            WaitForSingleObject(mutex, 5000);
    }
    ~ScenarioLock()
    {
        if (mutex)
        {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    ScenarioLock(const ScenarioLock&) = delete;
    ScenarioLock& operator=(const ScenarioLock&) = delete;

private:
    HANDLE mutex;
};

class Scenario
{
public:
    Scenario()
    {
        static LONG counter = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"modem-scenario-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(InterlockedIncrement(&counter)) + L".ini";
        Write(L"");
        SetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", path.c_str());
    }
    ~Scenario()
    {
        SetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", nullptr);
        DeleteFileW(path.c_str());
    }
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Replaces the whole file (UTF-16 with a byte order mark, so any text survives).
    void Write(const std::wstring& ini)
    {
        ScenarioLock hold;
        WriteAll(ini);
    }
    // Sets one value and keeps the rest of the file (such as the stand-in's call counts). The
    // file is edited as text: the system's profile functions keep a per-process copy that may
    // be older than what the program under test wrote.
    void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value)
    {
        ScenarioLock hold;
        std::wstring text = ReadAll();
        std::wstring line = std::wstring(key) + L"=" + value + L"\r\n";
        size_t start = 0, end = 0;
        if (!FindSection(text, section, start, end))
        {
            if (!text.empty() && text[text.size() - 1] != L'\n')
                text += L"\r\n";
            text += std::wstring(L"[") + section + L"]\r\n" + line;
        }
        else
        {
            size_t at = 0, length = 0;
            if (FindKey(text, start, end, key, at, length))
                text.replace(at, length, line);
            else
                text.insert(end, line);
        }
        WriteAll(text);
    }
    std::wstring Value(const wchar_t* section, const wchar_t* key) const
    {
        ScenarioLock hold;
        std::wstring text = ReadAll();
        size_t start = 0, end = 0, at = 0, length = 0;
        if (!FindSection(text, section, start, end) || !FindKey(text, start, end, key, at, length))
            return std::wstring();
        std::wstring line = text.substr(at, length);
        size_t equals = line.find(L'=');
        size_t stop = line.find_last_not_of(L"\r\n \t");
        return stop == std::wstring::npos || stop <= equals ? std::wstring() : line.substr(equals + 1, stop - equals);
    }
    // How often the program made the call (the scenario needs [Service] CountCalls=1).
    long Calls(const wchar_t* call) const { return wcstol(Value(L"Calls", call).c_str(), nullptr, 10); }
    const std::wstring& Path() const { return path; }

private:
    std::wstring ReadAll() const
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::wstring();
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        CloseHandle(file);
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE)
            return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
        std::wstring wide(bytes.size(), L'\0');  // written by someone else in the ANSI code page
        int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0],
                                    static_cast<int>(wide.size()));
        wide.resize(n > 0 ? n : 0);
        return wide;
    }
    void WriteAll(const std::wstring& text)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        DWORD written = 0;
        const wchar_t bom = 0xFEFF;
        WriteFile(file, &bom, sizeof(bom), &written, nullptr);
        WriteFile(file, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
    }
    static size_t LineEnd(const std::wstring& text, size_t from)
    {
        size_t newline = text.find(L'\n', from);
        return newline == std::wstring::npos ? text.size() : newline + 1;
    }
    // The lines after "[section]" up to the next section (names ignoring case).
    static bool FindSection(const std::wstring& text, const wchar_t* section, size_t& start, size_t& end)
    {
        std::wstring header = std::wstring(L"[") + section + L"]";
        for (size_t at = 0; at < text.size(); at = LineEnd(text, at))
            if (_wcsnicmp(text.c_str() + at, header.c_str(), header.size()) == 0)
            {
                start = LineEnd(text, at);
                for (end = start; end < text.size() && text[end] != L'['; end = LineEnd(text, end))
                {
                }
                return true;
            }
        return false;
    }
    static bool FindKey(const std::wstring& text, size_t start, size_t end, const wchar_t* key, size_t& at,
                        size_t& length)
    {
        std::wstring prefix = std::wstring(key) + L"=";
        for (size_t line = start; line < end; line = LineEnd(text, line))
            if (_wcsnicmp(text.c_str() + line, prefix.c_str(), prefix.size()) == 0)
            {
                at = line;
                length = LineEnd(text, line) - line;
                return true;
            }
        return false;
    }

    std::wstring path;
};

inline LONG CallCounter(const char* name)
{
    HMODULE module = GetModuleHandleW(L"mbnsim.dll");
    if (!module)
        return -1;
    typedef LONG(WINAPI * Counter)();
    Counter counter = reinterpret_cast<Counter>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return counter ? counter() : -1;
}

// Live COM objects of the stand-in in this process, and the sinks advised with it; -1 while the
// stand-in is not loaded.
inline LONG LiveObjects() { return CallCounter("SimMbnLiveObjects"); }
inline LONG AdvisedSinks() { return CallCounter("SimMbnAdvisedSinks"); }

// A modem section of a scenario.
inline std::wstring Modem(const wchar_t* section, const wchar_t* interfaceId, const wchar_t* manufacturer,
                          const std::wstring& extra = L"")
{
    return std::wstring(L"[") + section + L"]\r\nInterfaceId=" + interfaceId + L"\r\nManufacturer=" + manufacturer +
           L"\r\n" + extra;
}

}  // namespace standin
