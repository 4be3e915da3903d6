#include "support/ScenarioFile.h"

#include <algorithm>

#include "support/WineApp.h"

namespace testsupport {

namespace {

const wchar_t VARIABLE[] = L"VEROMARK_MBN_SCENARIO";

// The stand-in's own lock on its scenario file (sim/mbn/Scenario.cpp), held for a scope.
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
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    ScenarioLock(const ScenarioLock&) = delete;
    ScenarioLock& operator=(const ScenarioLock&) = delete;

private:
    HANDLE mutex;
};

size_t LineEnd(const std::wstring& text, size_t from)
{
    size_t newline = text.find(L'\n', from);
    return newline == std::wstring::npos ? text.size() : newline + 1;
}

// The lines after "[section]" up to the next section (names ignoring case); `header` is where
// the section's own line starts.
bool FindSection(const std::wstring& text, const wchar_t* section, size_t& header, size_t& start, size_t& end)
{
    std::wstring wanted = std::wstring(L"[") + section + L"]";
    for (size_t at = 0; at < text.size(); at = LineEnd(text, at))
        if (_wcsnicmp(text.c_str() + at, wanted.c_str(), wanted.size()) == 0) {
            header = at;
            start = LineEnd(text, at);
            for (end = start; end < text.size() && text[end] != L'['; end = LineEnd(text, end)) {
            }
            return true;
        }
    return false;
}

bool FindKey(const std::wstring& text, size_t start, size_t end, const wchar_t* key, size_t& at, size_t& length)
{
    std::wstring prefix = std::wstring(key) + L"=";
    for (size_t line = start; line < end; line = LineEnd(text, line))
        if (_wcsnicmp(text.c_str() + line, prefix.c_str(), prefix.size()) == 0) {
            at = line;
            length = LineEnd(text, line) - line;
            return true;
        }
    return false;
}

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
    return bytes;
}

bool WriteWhole(const std::wstring& path, const void* data, size_t size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    return ok && written == size;
}

}  // namespace

ScenarioFile::ScenarioFile(const wchar_t* tag)
{
    static LONG counter = 0;
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // Unique across runs too, so that no cached copy of an older file of the same name is read.
    stem = std::wstring(folder) + L"veromark-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(InterlockedIncrement(&counter));
    path = stem + L".ini";
    RemoveProfiles();
    Write(std::string());
    wchar_t previous[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(VARIABLE, previous, MAX_PATH * 2);
    hadVariable = n > 0 && n < MAX_PATH * 2;
    if (hadVariable)
        previousVariable.assign(previous, n);
    SetEnvironmentVariableW(VARIABLE, path.c_str());
}

ScenarioFile::~ScenarioFile()
{
    SetEnvironmentVariableW(VARIABLE, hadVariable ? previousVariable.c_str() : nullptr);
    RemoveProfiles();
    DeleteFileW(path.c_str());
}

void ScenarioFile::Write(const std::wstring& ini) const
{
    ScenarioLock hold;
    WriteAll(ini);
}

void ScenarioFile::Write(const std::string& ini) const
{
    ScenarioLock hold;
    WriteBytes(ini.data(), ini.size());
}

void ScenarioFile::Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) const
{
    ScenarioLock hold;
    std::wstring text = ReadAll();
    std::wstring line = std::wstring(key) + L"=" + value + L"\r\n";
    size_t header = 0, start = 0, end = 0;
    if (!FindSection(text, section, header, start, end)) {
        if (!text.empty() && text[text.size() - 1] != L'\n')
            text += L"\r\n";
        text += std::wstring(L"[") + section + L"]\r\n" + line;
    } else {
        size_t at = 0, length = 0;
        if (FindKey(text, start, end, key, at, length))
            text.replace(at, length, line);
        else {
            if (end > 0 && text[end - 1] != L'\n')
                text.insert(end++, L"\r\n");
            text.insert(end, line);
        }
    }
    WriteAll(text);
}

void ScenarioFile::Remove(const wchar_t* section) const
{
    ScenarioLock hold;
    std::wstring text = ReadAll();
    size_t header = 0, start = 0, end = 0;
    if (!FindSection(text, section, header, start, end))
        return;
    text.erase(header, end - header);
    WriteAll(text);
}

std::wstring ScenarioFile::Get(const wchar_t* section, const wchar_t* key) const
{
    std::wstring text;
    {
        ScenarioLock hold;
        text = ReadAll();
    }
    size_t header = 0, start = 0, end = 0, at = 0, length = 0;
    if (!FindSection(text, section, header, start, end) || !FindKey(text, start, end, key, at, length))
        return std::wstring();
    std::wstring value = text.substr(at + wcslen(key) + 1, length - wcslen(key) - 1);
    size_t first = value.find_first_not_of(L"\r\n \t");
    if (first == std::wstring::npos)
        return std::wstring();
    size_t last = value.find_last_not_of(L"\r\n \t");
    return value.substr(first, last - first + 1);
}

long ScenarioFile::GetInt(const wchar_t* section, const wchar_t* key, long fallback) const
{
    std::wstring text = Get(section, key);
    return text.empty() ? fallback : wcstol(text.c_str(), nullptr, 0);
}

void ScenarioFile::AddProfile(const std::wstring& file, const std::wstring& xml) const
{
    CreateDirectoryW(ProfileFolder().c_str(), nullptr);
    std::string bytes = Utf8(xml);
    WriteWhole(ProfileFolder() + L"\\" + file, bytes.data(), bytes.size());
}

void ScenarioFile::AddProfile(const std::string& file, const std::string& bytes) const
{
    CreateDirectoryW(ProfileFolder().c_str(), nullptr);
    WriteWhole(ProfileFolder() + L"\\" + std::wstring(file.begin(), file.end()), bytes.data(), bytes.size());
}

std::vector<std::string> ScenarioFile::ProfileFiles() const
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((ProfileFolder() + L"\\*.xml").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            names.push_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> contents;
    for (const auto& name : names)
        contents.push_back(ReadWholeFile(ProfileFolder() + L"\\" + name));
    return contents;
}

std::wstring ScenarioFile::ReadAll() const
{
    std::string bytes = ReadWholeFile(path);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    std::wstring wide(bytes.size(), L'\0');  // narrow text, or written by the profile functions
    int n = bytes.empty() ? 0
                          : MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0],
                                                static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n : 0);
    return wide;
}

void ScenarioFile::WriteAll(const std::wstring& text) const
{
    std::wstring bytes(1, static_cast<wchar_t>(0xFEFF));
    bytes += text;
    WriteBytes(bytes.data(), bytes.size() * sizeof(wchar_t));
}

void ScenarioFile::WriteBytes(const void* data, size_t size) const
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    // The profile functions see a change only by the last-write time; the file system's clock may
    // not have moved since the previous write, so each write gets a time of its own.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG stamp = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    if (stamp <= lastStamp)
        stamp = lastStamp + 10000;  // one millisecond on
    lastStamp = stamp;
    FILETIME time = {static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
}

void ScenarioFile::RemoveProfiles() const
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((ProfileFolder() + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            DeleteFileW((ProfileFolder() + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(ProfileFolder().c_str());
}

void ScenarioFile::AddReadyModem(const wchar_t* section) const
{
    Set(section, L"Manufacturer", L"QUALCOMM INCORPORATED");
    Set(section, L"RegisterState", 3);    // home network
    Set(section, L"ReadyState", 1);       // initialised
    Set(section, L"ActivationState", 3);  // deactivated
}

void ScenarioFile::AddHomeNetworkModem() const
{
    const wchar_t modem[] = L"Modem1";
    AddReadyModem(modem);
    Set(modem, L"Model", L"EC25");
    Set(modem, L"Provider", L"Veromark Mobile");
    Set(modem, L"Signal", 22);
    Set(modem, L"IccId", L"89490200001234567890");
    Set(modem, L"Imsi", L"262011234567890");
    Set(modem, L"PinMode", 2);
    AddProfile(L"001.xml",
               MinimalProfile(L"<Name>!!##MBIMModemProvisionedContextInternetProfile##89490200001234567890</Name>",
                              L"262011234567890"));
}

namespace {

LONG StandInCounter(const char* name)
{
    HMODULE module = GetModuleHandleW(L"mbnsim.dll");
    if (!module)
        return -1;
    typedef LONG(WINAPI * Counter)();
    Counter counter = reinterpret_cast<Counter>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return counter ? counter() : -1;
}

}  // namespace

bool ScenarioFile::WaitForTheWatch(DWORD timeoutMs) const
{
    HMODULE module = GetModuleHandleW(L"mbnsim.dll");
    typedef void(WINAPI * LookedAt)(ULONGLONG*);
    LookedAt lookedAt = module ? reinterpret_cast<LookedAt>(
                                     reinterpret_cast<void*>(GetProcAddress(module, "SimMbnWatchLookedAt")))
                               : nullptr;
    if (!lookedAt)
        return false;
    return WaitUntil(
        [&] {
            ULONGLONG seen = 0;
            lookedAt(&seen);
            return seen >= lastStamp;
        },
        timeoutMs);
}

LONG StandInLiveObjects() { return StandInCounter("SimMbnLiveObjects"); }
LONG StandInAdvisedSinks() { return StandInCounter("SimMbnAdvisedSinks"); }

std::wstring ModemSection(const wchar_t* section, const wchar_t* interfaceId, const wchar_t* manufacturer,
                          const std::wstring& extra)
{
    return std::wstring(L"[") + section + L"]\r\nInterfaceId=" + interfaceId + L"\r\nManufacturer=" + manufacturer +
           L"\r\n" + extra;
}

std::wstring MinimalProfile(const std::wstring& nameElement, const std::wstring& subscriber)
{
    return L"<?xml version=\"1.0\"?><MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\">" +
           nameElement + L"<IsDefault>true</IsDefault><SubscriberID>" + subscriber + L"</SubscriberID></MBNProfile>";
}

}  // namespace testsupport
