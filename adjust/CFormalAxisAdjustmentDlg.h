// The axis adjustment view with six fixed stretches of the blue line around its centre and ends,
// laid out in two columns and three rows that follow the window's size.
#pragma once

#include "AfxWin.h"
#include "CAxisSampler.h"
#include "CDrawGraph.h"
#include "CQozArchiveLong.h"

class CFormalAxisAdjustmentDlg : public CDialog
{
public:
    enum
    {
        TIMER_SAMPLE = 100,
        GRAPHS = 6,
        KEYS = 14
    };

    CFormalAxisAdjustmentDlg();
    ~CFormalAxisAdjustmentDlg() override;

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnBnClickedScan();

    void StopMeasuring();
    // The stretch [from, to] of graph i for a line of n cells.
    void StretchOf(int i, int n, int* from, int* to) const;

    CDrawGraph m_Graphs[GRAPHS];
    CQozArchiveLong m_K[KEYS];
    CAxisSampler m_Sampler;
    BOOL m_bLayoutRecorded;
    // Distances of the buttons to the right and bottom edges, and the height of a caption.
    CSize m_ScanGap;
    CSize m_CloseGap;
    int m_nCaptionHeight;

    DECLARE_MESSAGE_MAP()
};
