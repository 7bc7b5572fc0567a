// Sweeps every LED value of the scanner from 0 upwards in steps of 16 and graphs the minimum,
// maximum and average of the line sums of each step, so the linearity of the lamps can be judged.
#pragma once

#include <atomic>

#include "AfxWin.h"
#include "CCritSection.h"
#include "CDrawGraph.h"
#include "CGainOffsetScarollBar.h"
#include "CSampleThread.h"
#include "CScrollText.h"
#include "CSumBuf.h"

class CLEDQualityDlg : public CDialog
{
public:
    enum
    {
        TIMER_SAMPLE = 100,
        LED_STEP = 16,
        PASS_START = 8191
    };

    CLEDQualityDlg();
    ~CLEDQualityDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedStart();
    afx_msg void OnBnClickedStop();
    afx_msg void OnBnClickedSave();

    static UINT SweepThread(LPVOID pDialog);
    void Sweep();
    void StopSweep();

    CDrawGraph m_Graph;
    CGainOffsetScarollBar m_Bars[4];
    CScrollText m_Values[4];
    // The line sums of the latest measurement and the histories, one cell per measurement.
    CSumBuf m_Sums;
    CSumBuf m_Minimum;
    CSumBuf m_Maximum;
    CSumBuf m_Average;
    CCritSection m_Lock;
    std::atomic<LONG> m_nPending;
    CSampleThread m_Worker;

    DECLARE_MESSAGE_MAP()
};
