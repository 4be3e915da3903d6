// Redirects HKEY_CURRENT_USER of this process to a private key for a test's lifetime, so that the
// real window code reads and writes its settings there and other tests are not disturbed.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace mainwindowtest {

class RedirectedUserKey
{
public:
    explicit RedirectedUserKey(const wchar_t* name = L"MainWindow")
    {
        path = L"Software\\VeromarkTests\\" + std::wstring(name) + std::to_wstring(GetCurrentProcessId());
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr);
        overridden = root && RegOverridePredefKey(HKEY_CURRENT_USER, root) == ERROR_SUCCESS;
    }
    ~RedirectedUserKey()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (root)
            RegCloseKey(root);
        RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    }
    void SetDword(const wchar_t* name, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, L"Software\\VeromarkNetwork\\Corvina", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
    // The stored value, or `missing` when there is none.
    DWORD GetDword(const wchar_t* name, DWORD missing = 0xBAD)
    {
        DWORD value = missing, size = sizeof(value), type = 0;
        if (RegGetValueW(root, L"Software\\VeromarkNetwork\\Corvina", name, RRF_RT_REG_DWORD, &type, &value, &size) != ERROR_SUCCESS)
            return missing;
        return value;
    }
    bool overridden = false;

private:
    std::wstring path;
    HKEY root = nullptr;
};

} // namespace mainwindowtest
