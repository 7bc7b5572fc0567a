// One auto-reset event, not signalled when made, closed with its holder.
#pragma once

#include "WinTypes.h"

class CEventHolder
{
public:
    CEventHolder();
    CEventHolder(const CEventHolder&) = delete;
    CEventHolder& operator=(const CEventHolder&) = delete;
    ~CEventHolder();

    HANDLE GetHandle() const { return m_hEvent; }
    BOOL Set();
    // The wait's result: WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT after the time-out.
    DWORD Wait(DWORD milliseconds);
    void Close();

private:
    HANDLE m_hEvent = NULL;
};
