// The progress dialog an adjustment runs in: a job or a chosen default sequence on a worker
// thread, the newest status text every 100 ms, and the paper waits of the double-feed
// calibration. It ends with 1 when the worker ran without an error and 2 when a step failed.
#pragma once

#include <atomic>

#include "AfxUi.h"
#include "CBitmapDraw.h"
#include "CDialog.h"
#include "CMainMotor.h"
#include "CPickMotor.h"
#include "CString.h"
#include "CWinThread.h"

class CAdjustmentDlg : public CDialog
{
public:
    typedef int (*ADJUSTMENTJOB)(void* pArgument);
    typedef void (*RECONNECTCALLBACK)(void* pArgument);

    // Window messages of the paper waits and the reconnect.
    enum
    {
        WM_RECONNECT = WM_USER + 4,
        WM_START_WAIT_TIMER = WM_USER + 6,
        WM_STOP_WAIT_TIMER = WM_USER + 7
    };

    explicit CAdjustmentDlg(CWnd* pParent = NULL);
    ~CAdjustmentDlg() override;

    virtual BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);

    // Worker entries; pParam is the dialog.
    static UINT RunJob(LPVOID pParam);
    static UINT RunDefaultSequence(LPVOID pParam);

    // Worker side: 1 on success, 0 after showing why not.
    int WaitPaper(int nTimeout, DWORD dwMask);
    int WaitPaperPass(int nTimeout, DWORD dwMask);
    // The double-feed detector's light and coefficient, found with a sheet fed through. FALSE
    // after its message box when the sheet, the cover or a search failed.
    BOOL DFDAdjustment();

    // "No.%d\n\n" with the number, or nothing without one.
    CString NumberPrefix() const;

    volatile LONG m_nPendingResets;
    CWinThread* m_pWorker;
    HANDLE m_hWorker;
    HANDLE m_hReconnectThread;
    void* m_pReconnectArgument;
    HANDLE m_hResetEnable;
    HANDLE m_hReconnectDone;
    BOOL m_bWaitingForDevice;
    int m_nReconnectErrors;
    std::atomic<BOOL> m_bError;
    void* m_pJobArgument;
    ADJUSTMENTJOB m_pJob;
    RECONNECTCALLBACK m_pReconnectCallback;
    BOOL m_bCheckSensor;
    BOOL m_bCheckSensorAgain;
    BOOL m_bRegist;
    BOOL m_bDFD;
    BOOL m_bDokotai;
    BOOL m_bClearCounters;
    BOOL m_bScaleRate;
    BOOL m_bSecondObjectPosition;
    CMainMotor m_MainMotor;
    CPickMotor m_PickMotor;
    std::atomic<BOOL> m_bStopWaiting;
    int m_nNumber;
    CBitmapDraw m_Picture;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg LRESULT OnReconnect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStartWaitTimer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStopWaitTimer(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowProgress();
    void RunSteps();
    void MotorsOff();
    DWORD ReadStatusWord();
    // The worker's own end of a wait whose timer is no longer running.
    static BOOL Expired(DWORD startTick, int nTimeout);
};
