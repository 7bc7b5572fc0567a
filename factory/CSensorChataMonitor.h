// Debounces up to 32 sensor status bits: a bit counts only once it has stayed set for longer than
// its monitoring time and in more reads than its chatter limit.
#pragma once

#include <vector>

#include "CCriticalSection.h"
#include "WinTypes.h"

class CSensorChataMonitor
{
public:
    CSensorChataMonitor(DWORD monitoringTimeMs, DWORD chatterLimit);

    // Forgets what was seen of every bit of the mask.
    void Reset(DWORD mask);
    // The bits of the word that are now steadily set.
    DWORD Update(DWORD word);

private:
    std::vector<DWORD> m_FirstSeen; // tick of the first read of the run; 0: not seen
    std::vector<DWORD> m_Count;
    std::vector<DWORD> m_MonitoringTime;
    std::vector<DWORD> m_ChatterLimit;
    CCriticalSection m_Lock;
};
