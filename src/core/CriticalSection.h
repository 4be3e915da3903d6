// A critical section that is safe to enter before it is initialised or after it is deleted:
// then Enter and Leave do nothing.
#pragma once

#include <windows.h>

class CriticalSection
{
public:
    CriticalSection() : initialized(0) { Initialize(); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    ~CriticalSection() { Delete(); }

    void Initialize();
    void Delete();
    int Enter();
    void Leave();
    int IsInitialized() const { return initialized; }

private:
    CRITICAL_SECTION section;
    int initialized;
};

// Holds a critical section for a scope.
class CriticalSectionLock
{
public:
    explicit CriticalSectionLock(CriticalSection& section) : section(section), entered(section.Enter()) {}
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;
    ~CriticalSectionLock()
    {
        if (entered)
            section.Leave();
    }

private:
    CriticalSection& section;
    int entered;
};
