// A scenario file of the Mobile Broadband stand-in for one test: a fresh INI file (and profile
// folder) in the temporary folder, named by the VEROMARK_MBN_SCENARIO variable of this process
// (and so of the programs it starts), removed again at the end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

class ScenarioFile
{
public:
    explicit ScenarioFile(const wchar_t* tag)
    {
        static unsigned counter = 0;
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        wchar_t name[MAX_PATH * 2];
        // Unique across runs too: Wine caches INI files by name and time stamp, so a file made again
        // under an old name within the same second could be read from the stale cache.
        swprintf(name, MAX_PATH * 2, L"%lsveromark-%ls-%lu-%lu-%u", folder, tag, GetCurrentProcessId(), GetTickCount(), ++counter);
        stem = name;
        path = stem + L".ini";
        DeleteFileW(path.c_str());
        RemoveProfiles();
        SetEnvironmentVariableW(L"VEROMARK_MBN_SCENARIO", path.c_str());
    }
    ~ScenarioFile()
    {
        RemoveProfiles();
        DeleteFileW(path.c_str());
    }

    void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) const
    {
        WritePrivateProfileStringW(section, key, value.c_str(), path.c_str());
    }
    void Set(const wchar_t* section, const wchar_t* key, long value) const { Set(section, key, std::to_wstring(value)); }
    // Takes a whole section out: for a modem section, the modem is unplugged.
    void Remove(const wchar_t* section) const { WritePrivateProfileStringW(section, nullptr, nullptr, path.c_str()); }
    std::wstring Get(const wchar_t* section, const wchar_t* key) const
    {
        wchar_t buffer[4096];
        GetPrivateProfileStringW(section, key, L"", buffer, 4096, path.c_str());
        return buffer;
    }
    long GetInt(const wchar_t* section, const wchar_t* key, long fallback) const
    {
        std::wstring text = Get(section, key);
        return text.empty() ? fallback : wcstol(text.c_str(), nullptr, 0);
    }

    std::wstring ProfileFolder() const { return stem + L".profiles"; }
    // Stores a profile document (UTF-8) under `file` in the stand-in's profile folder.
    void AddProfile(const wchar_t* file, const std::wstring& xml) const
    {
        CreateDirectoryW(ProfileFolder().c_str(), nullptr);
        int n = WideCharToMultiByte(CP_UTF8, 0, xml.c_str(), static_cast<int>(xml.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(n, '\0');
        if (n > 0)
            WideCharToMultiByte(CP_UTF8, 0, xml.c_str(), static_cast<int>(xml.size()), &bytes[0], n, nullptr, nullptr);
        HANDLE handle = CreateFileW((ProfileFolder() + L"\\" + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(handle);
    }
    // Number of profile documents the stand-in holds.
    int ProfileCount() const
    {
        int count = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((ProfileFolder() + L"\\*.xml").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        do
            ++count;
        while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }

    const std::wstring& Path() const { return path; }

    // The modem of the demo as section Modem1: a Qualcomm modem on its home network, disconnected,
    // PIN protection off, with its modem-provisioned profile.
    void AddHomeNetworkModem() const;

private:
    void RemoveProfiles() const
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((ProfileFolder() + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE)
        {
            do
                DeleteFileW((ProfileFolder() + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(ProfileFolder().c_str());
    }

    std::wstring stem;
    std::wstring path;
};

// A profile document with just the parts the stand-in requires.
inline std::wstring MinimalProfile(const std::wstring& nameElement, const std::wstring& subscriber = L"001010123456789")
{
    return L"<?xml version=\"1.0\"?><MBNProfile xmlns=\"http://www.microsoft.com/networking/WWAN/profile/v1\">" +
           nameElement + L"<IsDefault>true</IsDefault><SubscriberID>" + subscriber +
           L"</SubscriberID></MBNProfile>";
}

inline void ScenarioFile::AddHomeNetworkModem() const
{
    const wchar_t modem[] = L"Modem1";
    Set(modem, L"Manufacturer", L"QUALCOMM INCORPORATED");
    Set(modem, L"Model", L"EC25");
    Set(modem, L"Provider", L"Veromark Mobile");
    Set(modem, L"RegisterState", 3);
    Set(modem, L"ReadyState", 1);
    Set(modem, L"Signal", 22);
    Set(modem, L"IccId", L"89490200001234567890");
    Set(modem, L"Imsi", L"262011234567890");
    Set(modem, L"PinMode", 2);
    Set(modem, L"ActivationState", 3);
    AddProfile(L"001.xml", MinimalProfile(L"<Name>!!##MBIMModemProvisionedContextInternetProfile##89490200001234567890</Name>",
                                          L"262011234567890"));
}

}  // namespace testsupport
