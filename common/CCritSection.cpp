/*
 * Forwards to the Win32 calls; the section lives exactly as long as the object.
 */
#include "CCritSection.h"

CCritSection::CCritSection()
{
    InitializeCriticalSection(&m_section);
}

CCritSection::~CCritSection()
{
    DeleteCriticalSection(&m_section);
}

void CCritSection::Enter()
{
    EnterCriticalSection(&m_section);
}

void CCritSection::Leave()
{
    LeaveCriticalSection(&m_section);
}
