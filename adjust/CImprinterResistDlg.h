// The imprinter's print position in millimetres from the trailing and the leading edge: shown when
// the dialog opens, written (and read back) on a wait dialog's worker, and tried with a test scan.
#pragma once

#include "AfxUi.h"
#include "CCmdErrorPtr.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CEdit.h"

class CImprinterResistDlg : public CDialog
{
public:
    CImprinterResistDlg();
    ~CImprinterResistDlg() override;

    // The position word in 1/1200 inch as shown: millimetres rounded half up to one decimal.
    static double WordToMillimetres(int word);
    // The word written for a typed number of millimetres, within the signed 16-bit range.
    static short MillimetresToWord(double mm);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnBnClickedSet();
    afx_msg void OnBnClickedTest();
    afx_msg void OnBnClickedClose();
    DECLARE_MESSAGE_MAP()

    CEdit m_LeadingEdit;
    CEdit m_TrailEdit;
    int m_nImprintMode;

private:
    static int WriteJob(LPVOID pArg);
    static int TestJob(LPVOID pArg);
    // Nothing is sent while neither edit has been changed.
    void WritePositions();
    void ReadPositions();
    double EditMillimetres(CEdit& edit) const;
    void ShowPendingError();

    // Set by a job on the worker, shown by the handler once the wait dialog has ended.
    CCmdErrorPtr m_Error;
    BOOL m_bScanFailed;
};
