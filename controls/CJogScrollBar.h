// The jog motor's speed bar: its position is the speed, and the end of a scroll restarts a running
// motor at the new speed.
#pragma once

#include "CScrollBar.h"

class CJogScrollBar : public CScrollBar
{
public:
    // Starts the jog motor at the bar's speed; an error leaves it counted as before.
    void Start();
    // Stops the jog motor when the last command that went through was a start.
    void Stop();
    BOOL IsBarOf(const CScrollBar* pScrollBar) const
    {
        return pScrollBar && m_hWnd && pScrollBar->m_hWnd == m_hWnd;
    }
    // A WM_HSCROLL of this bar: steps it, and at the end of the scroll stops the motor and starts it
    // again at the new speed.
    void OnScroll(UINT nSBCode, UINT nPos);

private:
    BOOL m_bRunning = FALSE;
};
