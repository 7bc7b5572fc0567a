// A critical section owned by its object (re-entrant on the owning thread).
#pragma once

#include "Windows.h"

class CCritSection
{
public:
    CCritSection();
    ~CCritSection();
    CCritSection(const CCritSection&) = delete;
    CCritSection& operator=(const CCritSection&) = delete;

    void Enter();
    void Leave();

    // So a CCritSectionLock can take the object itself.
    operator LPCRITICAL_SECTION() { return &m_section; }

private:
    CRITICAL_SECTION m_section;
};
