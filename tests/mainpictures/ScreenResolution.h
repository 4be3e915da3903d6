// The screen resolution of the processes a test starts.
#pragma once

#include "support/TestRegistry.h"

// HKCU\Control Panel\Desktop LogPixels for the processes started while the object lives; the
// previous setting comes back when it goes.
class ScreenResolution
{
public:
    explicit ScreenResolution(DWORD dpi) : logPixels(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels")
    {
        logPixels.SetDword(dpi);
    }
    void Restore() { logPixels.Restore(); }

private:
    testsupport::ChangedValue logPixels;
};
