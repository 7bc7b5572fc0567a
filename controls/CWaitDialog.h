// A small modal dialog without a title bar that runs one job on a worker thread and closes itself
// when the worker has ended; the job's result goes back to the caller.
#pragma once

#include <atomic>

#include "AfxWin.h"

// 0 means success to every caller.
typedef int (*WAIT_JOB_PROC)(LPVOID pArg);

class CWaitDialog : public CDialog
{
public:
    CWaitDialog();
    ~CWaitDialog() override;

    void SetText(LPCSTR lpszText, BOOL bBlink);
    // The job's result; -1 when no worker can be started or the job raised a command error.
    int Run(WAIT_JOB_PROC pfnJob, LPVOID pArg);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter, Esc and the close command leave the dialog open.
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    struct Job
    {
        CWaitDialog* pDialog;
        WAIT_JOB_PROC pfnJob;
        LPVOID pArg;
    };
    static UINT RunJob(LPVOID pParam);

    std::atomic<int> m_nResult;
    HANDLE m_hWorker;
    CString m_strText;
    BOOL m_bBlink;
    // Set once the window exists (or the run is over), so a worker's message box finds its owner.
    HANDLE m_hShown;
};
