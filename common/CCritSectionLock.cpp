/*
 * Enters in the constructor and leaves in the destructor.
 */
#include "CCritSectionLock.h"

CCritSectionLock::CCritSectionLock(LPCRITICAL_SECTION pSection) : m_pSection(pSection)
{
    EnterCriticalSection(m_pSection);
}

CCritSectionLock::~CCritSectionLock()
{
    LeaveCriticalSection(m_pSection);
}
