// Judges the ultrasonic sensor's samples: it passes once sonic level and noise have stayed within
// their limits long enough, and fails when no good sample came within the NG time.
#pragma once

#include "WinTypes.h"

class CUssJudge
{
public:
    // Limits outside 0-255 are clamped. bSonicMaxCounts: the level's maximum is judged too.
    CUssJudge(DWORD monitoringTimeMs, DWORD chatterCount, DWORD ngMonitoringTimeMs, DWORD ngChatterCount,
              int levelMin, int levelMax, int noiseMin, int noiseMax, BOOL bSonicMaxCounts);

    BOOL IsSonicGood(int level) const;
    BOOL IsNoiseGood(int level) const;
    // 0 passed, -1 failed, 1 go on.
    int Update(int sonic, int noise);

private:
    DWORD m_MonitoringTime;
    DWORD m_ChatterCount;
    DWORD m_NgMonitoringTime;
    DWORD m_NgChatterCount;
    DWORD m_GoodSince = 0;
    DWORD m_GoodRun = 0;
    DWORD m_Start = 0;
    DWORD m_Samples = 0;
    DWORD m_SampleWraps = 0;
    BYTE m_LevelMin;
    BYTE m_LevelMax;
    BYTE m_NoiseMin;
    BYTE m_NoiseMax;
    BOOL m_bSonicMaxCounts;
};
