// A live view of the imprinter's head-detect and 16 V signals, read every 100 ms.
#pragma once

#include "AfxWin.h"
#include "CBitmap.h"
#include "CEdit.h"
#include "CStatic.h"

// Reads imprinter status every TIMER_STATUS tick and shows it as text and lamps.
class CCheckImprinterDlg : public CDialog
{
public:
    enum
    {
        // Passed to SetTimer and compared in OnTimer.
        TIMER_STATUS = 100
    };

    CCheckImprinterDlg();
    ~CCheckImprinterDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnBnClickedDischarge();
    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedCartridge();

    void RefreshStatus();

    CStatic m_16VLamp;
    CStatic m_HeadLamp;
    CEdit m_VersionEdit;
    CEdit m_HeadEdit;
    CEdit m_16VEdit;
    CBitmap m_HeadOn;
    CBitmap m_HeadOff;
    CBitmap m_16VOn;
    CBitmap m_16VOff;
    // FALSE until the first successful status read; m_bLastHead and m_bLast16V then hold the
    // values last written to the text fields.
    BOOL m_bShown;
    int m_bLastHead;
    int m_bLast16V;

    DECLARE_MESSAGE_MAP()
};
