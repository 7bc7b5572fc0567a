// Holds a critical section for the lifetime of the object, so every way out of a scope leaves it.
#pragma once

#include "CCriticalSection.h"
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

// The same over a critical section object.
class CCriticalSectionLock
{
public:
    explicit CCriticalSectionLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CCriticalSectionLock() { m_cs.Unlock(); }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;

private:
    CCriticalSection& m_cs;
};
