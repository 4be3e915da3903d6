// The one way the program creates a COM object.
#pragma once

#include <windows.h>
#include <unknwn.h>

// CoCreateInstance of clsid (no outer object, any server context) asking for iid. Returns the new
// reference, owned by the caller, or null on any failure (the failure code is dropped).
void* CreateComObject(REFCLSID clsid, REFIID iid);
