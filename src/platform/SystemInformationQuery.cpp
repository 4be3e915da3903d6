#include "platform/SystemInformationQuery.h"

SystemInformationQuery::SystemInformationQuery(const wchar_t* libraryName) : queryFunction(nullptr)
{
    library.Load(libraryName);
}

SystemInformationQuery::~SystemInformationQuery()
{
    queryFunction = nullptr;
    library.Unload();
}

LONG SystemInformationQuery::Query(ULONG infoClass, void* buffer, ULONG bufferLength, ULONG* returnLength)
{
    if (!queryFunction)
        queryFunction = library.GetFunction<QueryFunction>("NtQuerySystemInformation");
    if (!queryFunction)
        return STATUS_ENTRY_POINT_MISSING;
    return queryFunction(infoClass, buffer, bufferLength, returnLength);
}
