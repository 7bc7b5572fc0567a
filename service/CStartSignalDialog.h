// Waits until a start condition (paper in the feeder, for instance) has held for a given time.
// DoModal: 1 when it held, 2 when the user cancelled, 3 without a condition.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

// Nonzero while the start signal is present.
typedef int (*START_SIGNAL_PROC)();

class CStartSignalDialog : public CDialog
{
    DECLARE_DYNAMIC(CStartSignalDialog)

public:
    explicit CStartSignalDialog(CWnd* pParent = NULL);
    ~CStartSignalDialog() override;

    void SetWaitTime(int nMilliseconds);
    void SetMessage(LPCSTR lpszMessage);
    void SetCallback(START_SIGNAL_PROC pfnCondition);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter does not end the wait.
    void OnOK() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    void ShowRemaining(int nMilliseconds);

    CString m_strMessage;
    CString m_strRemaining;
    int m_nWaitTime;
    int m_nElapsed;
    START_SIGNAL_PROC m_pfnCondition;

    DECLARE_MESSAGE_MAP()
};
