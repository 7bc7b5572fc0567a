/*
 * Wraps one Win32 event from CreateEventA, auto-reset and not signalled at first. Each call checks
 * for a failed creation before it uses the handle.
 */
#include "CEventHolder.h"

#include "Windows.h"

CEventHolder::CEventHolder() : m_hEvent(CreateEventA(NULL, FALSE, FALSE, NULL)) {}

CEventHolder::~CEventHolder() { Close(); }

BOOL CEventHolder::Set() { return m_hEvent ? SetEvent(m_hEvent) : FALSE; }

DWORD CEventHolder::Wait(DWORD milliseconds)
{
    // A NULL handle gives WAIT_FAILED instead of a wait.
    return m_hEvent ? WaitForSingleObject(m_hEvent, milliseconds) : WAIT_FAILED;
}

void CEventHolder::Close()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
    // Clearing the handle makes a second Close, such as the destructor's, do nothing.
    m_hEvent = NULL;
}
