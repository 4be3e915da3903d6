// The program's settings store opened on a key of the test's own (unique to the process), removed
// again when the object goes, so that tests never touch the user's settings or each other's.
#pragma once

#include <windows.h>

#include "core/SettingsStore.h"
#include "support/TestRegistry.h"

namespace testsupport {

class PrivateSettings : public TestUserKey
{
public:
    explicit PrivateSettings(const wchar_t* name) : TestUserKey(name) { store.Open(HKEY_CURRENT_USER, Path()); }

    // Removes every value: as before anything was saved.
    void Remove() { Delete(); }
    // A stored value, or `missing` when there is none.
    DWORD Stored(const wchar_t* name, DWORD missing = 0xBAD) const { return store.ReadInt(name, missing); }

    SettingsStore store;
};

}  // namespace testsupport
