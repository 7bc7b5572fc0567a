// CSliderCtrl: trackbars; they move first and then report through WM_HSCROLL / WM_VSCROLL.
#pragma once

#include "CWnd.h"

class CSliderCtrl : public CWnd
{
public:
    // CWnd::Create adds WS_CHILD and gives the trackbar its parent's font.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(SXH_CLASS_TRACKBAR, NULL, dwStyle, rect, pParentWnd, nID);
    }
    // The minimum is set without redrawing and the maximum with bRedraw, so at most one redraw
    // happens, after both ends are in place.
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE)
    {
        ::SendMessageA(m_hWnd, TBM_SETRANGEMIN, FALSE, LPARAM(nMin));
        ::SendMessageA(m_hWnd, TBM_SETRANGEMAX, WPARAM(bRedraw), LPARAM(nMax));
    }
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE)
    {
        ::SendMessageA(m_hWnd, TBM_SETRANGEMIN, WPARAM(bRedraw), LPARAM(nMin));
    }
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE)
    {
        ::SendMessageA(m_hWnd, TBM_SETRANGEMAX, WPARAM(bRedraw), LPARAM(nMax));
    }
    // Two separate queries, one for each end of the range.
    void GetRange(int& nMin, int& nMax) const
    {
        nMin = GetRangeMin();
        nMax = GetRangeMax();
    }
    int GetRangeMin() const { return int(::SendMessageA(m_hWnd, TBM_GETRANGEMIN, 0, 0)); }
    int GetRangeMax() const { return int(::SendMessageA(m_hWnd, TBM_GETRANGEMAX, 0, 0)); }
    int GetPos() const { return int(::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0)); }
    // TRUE in wParam always asks the trackbar to repaint at the new position.
    void SetPos(int nPos) { ::SendMessageA(m_hWnd, TBM_SETPOS, TRUE, LPARAM(nPos)); }
    // The page size is the step for clicks beside the thumb and for PageUp/PageDown, and the line
    // size below is the step for arrow keys; both setters return the old value.
    int SetPageSize(int nSize) { return int(::SendMessageA(m_hWnd, TBM_SETPAGESIZE, 0, LPARAM(nSize))); }
    int GetPageSize() const { return int(::SendMessageA(m_hWnd, TBM_GETPAGESIZE, 0, 0)); }
    int SetLineSize(int nSize) { return int(::SendMessageA(m_hWnd, TBM_SETLINESIZE, 0, LPARAM(nSize))); }
    int GetLineSize() const { return int(::SendMessageA(m_hWnd, TBM_GETLINESIZE, 0, 0)); }
    // nFreq goes in wParam and places a tick every nFreq positions.
    void SetTicFreq(int nFreq) { ::SendMessageA(m_hWnd, TBM_SETTICFREQ, WPARAM(nFreq), 0); }
};
