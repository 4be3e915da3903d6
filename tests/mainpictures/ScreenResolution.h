// The screen resolution of the processes a test starts.
#pragma once

#include <windows.h>

// HKCU\Control Panel\Desktop LogPixels for the processes started while the object lives; the
// previous setting comes back when it goes.
class ScreenResolution
{
public:
    explicit ScreenResolution(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key, nullptr);
        DWORD size = sizeof(previous);
        DWORD type = 0;
        hadValue = RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&previous), &size) ==
                       ERROR_SUCCESS && type == REG_DWORD;
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    ~ScreenResolution() { Restore(); }
    void Restore()
    {
        if (!key)
            return;
        if (hadValue)
            RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous), sizeof(previous));
        else
            RegDeleteValueW(key, L"LogPixels");
        RegCloseKey(key);
        key = nullptr;
    }

private:
    HKEY key = nullptr;
    DWORD previous = 0;
    bool hadValue = false;
};
