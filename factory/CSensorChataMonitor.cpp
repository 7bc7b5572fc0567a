/*
 * Tracks each bit's current run of set reads under one lock; Update reports a bit only after its
 * run has both outlasted the monitoring time and exceeded the chatter limit, and any clear read
 * restarts the run.
 */
#include "CSensorChataMonitor.h"

#include "CCritSectionLock.h"
#include "Windows.h"

namespace
{
const int kBits = 32;

} // namespace

CSensorChataMonitor::CSensorChataMonitor(DWORD monitoringTimeMs, DWORD chatterLimit)
    : m_FirstSeen(kBits, 0), m_Count(kBits, 0), m_MonitoringTime(kBits, monitoringTimeMs),
      m_ChatterLimit(kBits, chatterLimit)
{
}

void CSensorChataMonitor::Reset(DWORD mask)
{
    CCriticalSectionLock lock(m_Lock);
    for (int i = 0; i < kBits; ++i)
        if (mask & (DWORD(1) << i))
        {
            m_FirstSeen[i] = 0;
            m_Count[i] = 0;
        }
}

DWORD CSensorChataMonitor::Update(DWORD word)
{
    CCriticalSectionLock lock(m_Lock);
    const DWORD now = GetTickCount();
    DWORD steady = 0;
    for (int i = 0; i < kBits; ++i)
    {
        const DWORD bit = DWORD(1) << i;
        if (word & bit)
        {
            if (m_FirstSeen[i] == 0)
                m_FirstSeen[i] = now;
            else if (now - m_FirstSeen[i] > m_MonitoringTime[i] && m_Count[i] > m_ChatterLimit[i])
                steady |= bit;
            ++m_Count[i];
        }
        else
        {
            m_FirstSeen[i] = 0;
            m_Count[i] = 0;
        }
    }
    return steady;
}
