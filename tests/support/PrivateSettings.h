// The program's settings store opened on a key of the test's own (unique to the process), removed
// again when the object goes, so that tests never touch the user's settings or each other's.
#pragma once

#include <windows.h>

#include <string>

#include "core/SettingsStore.h"

namespace testsupport {

class PrivateSettings
{
public:
    explicit PrivateSettings(const wchar_t* name)
        : keyPath(L"Software\\VeromarkTests\\" + std::wstring(name) + std::to_wstring(GetCurrentProcessId()))
    {
        store.Open(HKEY_CURRENT_USER, keyPath.c_str());
    }
    ~PrivateSettings() { Remove(); }
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    // Removes every value: as before anything was saved.
    void Remove() { RegDeleteTreeW(HKEY_CURRENT_USER, keyPath.c_str()); }
    // A stored value, or `missing` when there is none.
    DWORD Stored(const wchar_t* name, DWORD missing = 0xBAD) const { return store.ReadInt(name, missing); }

    const std::wstring keyPath;
    SettingsStore store;
};

} // namespace testsupport
