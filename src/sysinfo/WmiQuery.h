// A small WMI client: one namespace, one query at a time, its result objects kept in the order
// the service returned them.
#pragma once

#include <windows.h>
#include <wbemcli.h>

#include "platform/ComApartment.h"
#include "platform/Handles.h"
#include "text/WString.h"

class WmiResult
{
public:
    WmiResult(IWbemClassObject* adopted, IWbemServices* services);
    WmiResult(const WmiResult&) = delete;
    WmiResult& operator=(const WmiResult&) = delete;

    // The property as text: a string as it is, a 32-bit number (also into `number`) as "%d", a
    // boolean (1/0 into `number`) as "TRUE"/"FALSE", element `arrayIndex` of a string array.
    // 0 for every other type and when the property cannot be read.
    int GetProperty(const wchar_t* name, WString& text, long* number, unsigned arrayIndex) const;

    WmiResult* next;

private:
    ComRef<IWbemClassObject> object;
    ComRef<IWbemServices> services;
};

class WmiQuery
{
public:
    static const DWORD DEFAULT_TIMEOUT_MS = 3000;

    WmiQuery();
    WmiQuery(const WmiQuery&) = delete;
    WmiQuery& operator=(const WmiQuery&) = delete;
    ~WmiQuery() { Disconnect(); }

    // Enters the multithreaded apartment for this object's lifetime and opens the namespace
    // (for example "ROOT\CIMV2"); 1/0.
    int Connect(const wchar_t* wmiNamespace);
    // Runs a WQL query and keeps every object it returns within `timeoutMs` (a service that stops
    // answering leaves the objects had so far); 1 when the query could be started.
    int ExecQuery(const wchar_t* query, DWORD timeoutMs = DEFAULT_TIMEOUT_MS);
    const WmiResult* FirstResult() const { return results; }
    // Drops the results and the services, then leaves COM.
    void Disconnect();

private:
    void ClearResults();

    ComApartment apartment;
    ComRef<IWbemServices> services;
    WmiResult* results;
};
