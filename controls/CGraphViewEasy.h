// The enlarged copy of a graph, fed by its source graph one line at a time while it runs.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"
#include "CDrawGraph.h"
#include "CGraphMemory.h"

class CGraphViewEasy : public CDialog
{
public:
    CGraphViewEasy();
    ~CGraphViewEasy() override;

    // Lines handed over and not yet drawn; interlocked.
    volatile LONG m_nNewData;
    int m_nDragX;
    int m_nDragY;
    BOOL m_bDragging;
    CGraphMemory m_Strip;
    CDrawGraph m_Graph;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
