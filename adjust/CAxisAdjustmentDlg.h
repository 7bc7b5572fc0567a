// A live view for aligning the axis of the image sensor optics: the blue component of the line,
// a zoomed range that the engineer moves, and two stretches at the ends, with their statistics.
#pragma once

#include "AfxWin.h"
#include "CAxisSampler.h"
#include "CDrawGraph.h"
#include "CQozArchiveLong.h"
#include "CSpinButtonCtrl.h"

class CAxisAdjustmentDlg : public CDialog
{
public:
    enum
    {
        TIMER_SAMPLE = 100
    };

    CAxisAdjustmentDlg();
    ~CAxisAdjustmentDlg() override;

    // Modeless, from its own template.
    BOOL Create(CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedStart();
    afx_msg void OnBnClickedCenter();
    afx_msg void OnDeltaposSpin(NMHDR* pNMHDR, LRESULT* pResult);

    void StartMeasuring();
    void StopMeasuring();
    void ShowRange();
    int LargestCenter() const;

    CDrawGraph m_WholeGraph;
    CDrawGraph m_ZoomGraph;
    CDrawGraph m_StretchGraph;
    CSpinButtonCtrl m_Spin;
    CAxisSampler m_Sampler;
    CQozArchiveLong m_VisibleRange;
    CQozArchiveLong m_LeftRange;
    CQozArchiveLong m_RightRange;
    CQozArchiveLong m_LeftStart;
    CQozArchiveLong m_RightStart;
    CQozArchiveLong m_Offset;
    CQozArchiveLong m_Gain;
    int m_nPixels;
    int m_nCenter;
    int m_nSpinPos;

    DECLARE_MESSAGE_MAP()
};
