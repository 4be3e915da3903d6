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
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        DWORD written = 0;
        const wchar_t bom = 0xFEFF;
        WriteFile(file, &bom, sizeof(bom), &written, nullptr);
        WriteFile(file, ini.c_str(), static_cast<DWORD>(ini.size() * sizeof(wchar_t)), &written, nullptr);
        CloseHandle(file);
    }
    void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value)
    {
        ScenarioLock hold;
        WritePrivateProfileStringW(section, key, value.c_str(), path.c_str());
    }
    std::wstring Value(const wchar_t* section, const wchar_t* key) const
    {
        ScenarioLock hold;
        wchar_t buffer[1024];
        GetPrivateProfileStringW(section, key, L"", buffer, 1024, path.c_str());
        return buffer;
    }
    // How often the program made the call (the scenario needs [Service] CountCalls=1).
    long Calls(const wchar_t* call) const
    {
        ScenarioLock hold;
        return static_cast<long>(GetPrivateProfileIntW(L"Calls", call, 0, path.c_str()));
    }
    const std::wstring& Path() const { return path; }

private:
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
