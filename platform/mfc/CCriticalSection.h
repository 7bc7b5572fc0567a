// CCriticalSection: a lock that the owning thread may take again (re-entrant), as on Windows.
#pragma once

#include <mutex>

#include "CSyncObject.h"
#include "WinThread.h"

class CCriticalSection : public CSyncObject
{
public:
    CCriticalSection() = default;

    // The UI thread serves the calls carried to it while it waits here.
    BOOL Lock()
    {
        if (!m_mutex.try_lock())
            SxhLockServingUi([this] { return m_mutex.try_lock(); }, [this] { m_mutex.lock(); });
        return TRUE;
    }
    // A critical section has no time-out: it waits until it gets the lock.
    BOOL Lock(DWORD dwTimeout) override
    {
        (void)dwTimeout;
        return Lock();
    }
    BOOL Unlock() override
    {
        m_mutex.unlock();
        return TRUE;
    }

private:
    std::recursive_mutex m_mutex;
};
