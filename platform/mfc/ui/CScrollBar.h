// CScrollBar: scroll bar controls; they only report, their owner sets the position.
#pragma once

#include "CWnd.h"

class CScrollBar : public CWnd
{
public:
    // CWnd::Create always adds WS_CHILD and copies the parent's font to the new control.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_SCROLLBAR, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // SB_CTL makes each call act on the control itself, not on a window's built-in bar.
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
    void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const
    {
        ::GetScrollRange(m_hWnd, SB_CTL, lpMinPos, lpMaxPos);
    }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
    }
    BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE)
    {
        return ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw) != 0 || lpScrollInfo != NULL;
    }
    // cbSize and fMask are filled here, so callers only pass the struct; nMask picks which fields
    // come back.
    BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL)
    {
        lpScrollInfo->cbSize = sizeof(SCROLLINFO);
        lpScrollInfo->fMask = nMask;
        return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
    }
    // Highest position the thumb can reach: nMax minus the page size less one. A range of 0..100
    // with a page of 10 gives 91; with no page it gives 100.
    int GetScrollLimit()
    {
        SCROLLINFO si{};
        GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
        return si.nMax - (si.nPage > 0 ? int(si.nPage) - 1 : 0);
    }
};
