// Holds a critical section for the lifetime of the object, so every way out of a scope leaves it.
#pragma once

#include "Windows.h"

class CCritSectionLock
{
public:
    explicit CCritSectionLock(LPCRITICAL_SECTION pSection);
    ~CCritSectionLock();
    CCritSectionLock(const CCritSectionLock&) = delete;
    CCritSectionLock& operator=(const CCritSectionLock&) = delete;

private:
    LPCRITICAL_SECTION m_pSection;
};
