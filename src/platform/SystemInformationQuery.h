// The native system information call, bound at run time (the program never imports ntdll).
#pragma once

#include <windows.h>

#include "platform/DynamicLibrary.h"

// The status a query returns when the native entry point does not exist.
const LONG STATUS_ENTRY_POINT_MISSING = static_cast<LONG>(0xC00000FF);

class SystemInformationQuery
{
public:
    // Loads the library at once; tests name one without the entry point.
    explicit SystemInformationQuery(const wchar_t* libraryName = L"ntdll.dll");
    SystemInformationQuery(const SystemInformationQuery&) = delete;
    SystemInformationQuery& operator=(const SystemInformationQuery&) = delete;
    ~SystemInformationQuery();

    // NtQuerySystemInformation with the arguments passed through; its status. The entry point is
    // looked up on first use and kept; while it is missing every call looks again and returns
    // STATUS_ENTRY_POINT_MISSING.
    LONG Query(ULONG infoClass, void* buffer, ULONG bufferLength, ULONG* returnLength);

private:
    typedef LONG(WINAPI* QueryFunction)(ULONG, void*, ULONG, ULONG*);

    DynamicLibrary library;
    QueryFunction queryFunction;
};
