/*
 * Judges each sonic and noise pair against limits clamped to bytes, keeping the current good run
 * for a pass and the time and count since the first sample for a failure.
 */
#include "CUssJudge.h"

#include <algorithm>

#include "ProgramUtil.h"
#include "Windows.h"

namespace
{
// A limit of 300 becomes 255, one of -5 becomes 0.
BYTE ClampByte(int v) { return BYTE(std::clamp(v, 0, 255)); }
} // namespace

CUssJudge::CUssJudge(DWORD monitoringTimeMs, DWORD chatterCount, DWORD ngMonitoringTimeMs, DWORD ngChatterCount,
                     int levelMin, int levelMax, int noiseMin, int noiseMax, BOOL bSonicMaxCounts)
    : m_MonitoringTime(monitoringTimeMs), m_ChatterCount(chatterCount), m_NgMonitoringTime(ngMonitoringTimeMs),
      m_NgChatterCount(ngChatterCount), m_LevelMin(ClampByte(levelMin)), m_LevelMax(ClampByte(levelMax)),
      m_NoiseMin(ClampByte(noiseMin)), m_NoiseMax(ClampByte(noiseMax)), m_bSonicMaxCounts(bSonicMaxCounts)
{
}

BOOL CUssJudge::IsSonicGood(int level) const
{
    CString line;
    line.Format("sonic:%d", level);
    OutputDebugStringA(line);
    if (level < m_LevelMin)
        return FALSE;
    return !m_bSonicMaxCounts || level <= m_LevelMax;
}

BOOL CUssJudge::IsNoiseGood(int level) const
{
    CString line;
    line.Format("noise:%d", level);
    OutputDebugStringA(line);
    return level >= m_NoiseMin && level <= m_NoiseMax;
}

int CUssJudge::Update(int sonic, int noise)
{
    const DWORD now = GetTickCount();
    if (m_Samples == 0 && m_SampleWraps == 0)
        m_Start = now;
    // Noise is judged first; sonic is judged and logged only when noise is good.
    if (IsNoiseGood(noise) && IsSonicGood(sonic))
    {
        if (m_GoodSince == 0)
            m_GoodSince = now;
        else if (now - m_GoodSince > m_MonitoringTime && m_GoodRun > m_ChatterCount)
            return 0;
        ++m_GoodRun;
    }
    else
    {
        m_GoodSince = 0;
        m_GoodRun = 0;
    }
    // With an NG time of 5000 ms and an NG count of 10, a bad sample coming over 5000 ms after the
    // first, after more than 10 counted samples, fails; a good sample has already made m_GoodRun
    // nonzero here, so it never fails.
    if (now - m_Start > m_NgMonitoringTime && (m_SampleWraps != 0 || m_Samples > m_NgChatterCount) && m_GoodRun == 0)
        return -1;
    if (++m_Samples == 0)
        ++m_SampleWraps;
    return 1;
}
