// The scanner's sixteen A/D converter channels, live, each the mean of the last readings, and the
// double-feed detector's adjust output switched on and off while they are watched. A worker reads
// the channels so that a slow unit never holds the window up.
#pragma once

#include <atomic>

#include "AfxUi.h"
#include "CButton.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CMsgBuffer.h"
#include "CQozArchiveLong.h"
#include "CSpinButtonCtrl.h"
#include "CString.h"

class CWinThread;

class CADConDlg : public CDialog
{
public:
    enum
    {
        CHANNELS = 16,
        MAX_AVERAGE = 30,
        TIMER_READ = 0,
        TIMER_PERIOD_MS = 100
    };

    CADConDlg();
    ~CADConDlg() override;

    // The readings now held, oldest first, CHANNELS bytes each.
    const CMsgBuffer& GetHistory() const { return m_History; }
    LONG GetAverageCount() const { return m_AverageCount.GetValue(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedClose();
    afx_msg void OnEnChangeAverage();
    afx_msg void OnEnUpdateAverage();
    afx_msg void OnBnClickedDfdAdj();

    void ShowAverages();
    void StartReader();
    void StopReader();
    static UINT ReaderThread(LPVOID dialog);
    void ReadLoop();

    CString m_strSection;
    CQozArchiveLong m_AverageCount;
    CMsgBuffer m_History;
    CButton m_DfdAdjButton;
    CSpinButtonCtrl m_AverageSpin;
    CEdit m_AverageEdit;
    BOOL m_bDfdAdjust;

    // The reader's newest reading, under the display lock; fresh until the timer takes it.
    BYTE m_Reading[CHANNELS];
    BOOL m_bFresh;
    CWinThread* m_pReader;
    HANDLE m_hGo;
    std::atomic<bool> m_bStop;

    DECLARE_MESSAGE_MAP()
};
