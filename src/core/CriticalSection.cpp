#include "core/CriticalSection.h"

void CriticalSection::Initialize()
{
    if (initialized)
        return;
    InitializeCriticalSection(&section);
    initialized = 1;
}

void CriticalSection::Delete()
{
    if (!initialized)
        return;
    initialized = 0;
    DeleteCriticalSection(&section);
}

int CriticalSection::Enter()
{
    if (!initialized)
        return 0;
    EnterCriticalSection(&section);
    return 1;
}

void CriticalSection::Leave()
{
    if (initialized)
        LeaveCriticalSection(&section);
}
