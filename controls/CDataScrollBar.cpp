/*
 * Turns scroll codes into clamped positions and passes the result to the bar's bound variable.
 */
#include "CDataScrollBar.h"

#include <algorithm>

CDataScrollBar::~CDataScrollBar() = default;

BOOL StepScrollPosition(CScrollBar* pBar, UINT nSBCode, UINT nPos, int* pNewPos)
{
    int nMin = 0, nMax = 0;
    pBar->GetScrollRange(&nMin, &nMax);
    const int pos = pBar->GetScrollPos();
    // A page is a tenth of the range and at least 1: a range of 0 to 255 gives 25, and 0 to 5
    // gives 1.
    const int page = std::max(1, (nMax - nMin) / 10);
    auto clamp = [&](int p) { return p <= nMin ? nMin : (p >= nMax ? nMax : p); };
    switch (nSBCode)
    {
    case SB_LINELEFT: *pNewPos = clamp(pos - 1); break;
    case SB_LINERIGHT: *pNewPos = clamp(pos + 1); break;
    case SB_PAGELEFT: *pNewPos = clamp(pos - page); break;
    case SB_PAGERIGHT: *pNewPos = clamp(pos + page); break;
    case SB_LEFT: *pNewPos = nMin; break;
    case SB_RIGHT: *pNewPos = nMax; break;
    case SB_THUMBTRACK:
    // Thumb positions are taken as sent, without clamping.
    case SB_THUMBPOSITION: *pNewPos = int(nPos); break;
    default: return FALSE;
    }
    return TRUE;
}

void ScrollDataBar(CDataScrollBar* pBar, UINT nSBCode, UINT nPos)
{
    int pos = 0;
    if (!pBar || !StepScrollPosition(pBar, nSBCode, nPos, &pos))
        return;
    pBar->SetScrollPos(pos, TRUE);
    // Reads the position back, so the variable gets what the bar actually holds.
    pBar->SetData(pBar->GetScrollPos());
}
