// A registry key of the test's own under HKEY_CURRENT_USER, deleted before and after each test.
#pragma once

#include <windows.h>
#include <string>

class SettingsTestKey
{
public:
    explicit SettingsTestKey(const wchar_t* purpose)
    {
        wchar_t buffer[128];
        wsprintfW(buffer, L"Software\\VeromarkTests\\%s%lu", purpose, GetCurrentProcessId());
        path = buffer;
        Delete();
    }
    ~SettingsTestKey() { Delete(); }
    const wchar_t* Path() const { return path.c_str(); }
    std::wstring Sub(const wchar_t* name) const { return path + L"\\" + name; }
    bool Exists() const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Writes a raw value, creating the key (and a subkey when given).
    void Put(const wchar_t* name, DWORD type, const void* data, DWORD size, const wchar_t* subkey = nullptr) const
    {
        std::wstring where = subkey ? Sub(subkey) : path;
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, where.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    void PutText(const wchar_t* name, const std::wstring& text) const
    {
        Put(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring GetText(const wchar_t* name) const
    {
        wchar_t buffer[4096] = {};
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
            return L"<missing>";
        return buffer;
    }
    void Delete() const { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str()); }

private:
    std::wstring path;
};
