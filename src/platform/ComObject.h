// The one way the program creates a COM object, and the copy of a COM string into program text.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "text/WString.h"

// CoCreateInstance of clsid (no outer object, any server context) asking for iid. Returns the new
// reference, owned by the caller, or null on any failure (the failure code is dropped, or given
// in `status` when asked for).
void* CreateComObject(REFCLSID clsid, REFIID iid, HRESULT* status = nullptr);

// Copies a string a COM server returned into `out` (empty for a null one) and frees it.
void TakeComString(BSTR text, WString& out);
