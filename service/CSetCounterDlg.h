// Overwrites the scanner's total page counter.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CSetCounterDlg : public CDialog
{
public:
    CSetCounterDlg();
    ~CSetCounterDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // Runs as a CWaitDialog job, and pArg must point at an int. Errors are discarded and the job
    // always returns 0.
    static int WriteTotalCount(LPVOID pArg);

    int m_nTotalCount;
};
