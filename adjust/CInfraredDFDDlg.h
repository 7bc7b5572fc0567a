// The infrared double-feed detector's parameters: shown and written by hand, with two of its A/D
// channels watched live while the transport motor passes sheets, and a thickness worked out from
// a reference sheet.
#pragma once

#include <memory>

#include "AfxUi.h"
#include "CCritSection.h"
#include "CDialog.h"
#include "CMainMotor.h"
#include "CQozArchiveLong.h"

class CInfraredDFDDlg : public CDialog
{
public:
    enum
    {
        TIMER_MONITOR = 100,
        MONITOR_PERIOD_MS = 100,
        WM_WRITE_BLOCK = WM_USER + 3,
        // The monitoring thread is given this long to leave its read at close; it holds its own
        // share of what it touches, so a thread still in a command finds nothing of the dialog.
        STOP_WAIT_MS = 10000,
        BLOCK_BYTES = 64,
        AD_CHANNELS = 16
    };

    CInfraredDFDDlg();
    ~CInfraredDFDDlg() override;

    // What the monitoring thread shares with the dialog.
    struct Monitor;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg void OnBnClickedDec();
    afx_msg void OnBnClickedHex();
    afx_msg void OnBnClickedSet();
    afx_msg void OnBnClickedCal();
    afx_msg void OnBnClickedMotor();
    afx_msg void OnSpinOutOfMemory(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnWriteBlock(WPARAM wParam, LPARAM lParam);

    // Reads the block and the light; FALSE (the error shown) when the unit refuses.
    BOOL ReadFromScanner();
    enum Taken
    {
        TAKEN_NONE, // a text before the thickness is no number of the mode: nothing taken
        TAKEN_HEAD, // the DA init converter and the coefficient only: the thickness is 0 or a later text is bad
        TAKEN_ALL
    };
    // Takes the seven edits in the current mode; "Illegal Value" when bReport and not all are taken.
    Taken TakeEdits(BOOL bReport);
    BOOL TakeEdit(int nID, DWORD* pValue) const;
    void ShowValues();
    void ShowValue(int nID, DWORD value);
    void ShowCal();
    BOOL StartMonitor();
    void StopMonitor();
    static UINT MonitorThread(LPVOID shared);

    DWORD m_dwDaInit;
    DWORD m_dwCoefficient;
    DWORD m_dwPerThickness;
    DWORD m_dwThickness;
    DWORD m_dwLight;
    BOOL m_bLightChanged;
    BYTE m_Block[BLOCK_BYTES];
    CQozArchiveLong m_CalThickness;
    CQozArchiveLong m_CalAd;
    CQozArchiveLong m_CalGauge;
    BYTE m_Reading[AD_CHANNELS];
    BOOL m_bHex;
    CMainMotor m_Motor;
    std::shared_ptr<Monitor> m_pMonitor;
    HANDLE m_hThread;
    // Guards the write of the block and the light.
    CCritSection m_BlockLock;

    DECLARE_MESSAGE_MAP()
};
