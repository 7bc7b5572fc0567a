/*
 * Shows the scanner's total page count in an edit box and, on OK, writes it back only when the
 * user has edited that box. A failed read shows -1. A failed write is discarded, so a valid entry
 * always lets OK close the dialog. The write runs as a CWaitDialog job that receives the member's
 * address as its argument.
 */
#include "CSetCounterDlg.h"

#include <memory>

#include "CCmdError.h"
#include "CDataExchange.h"
#include "CScannerZelto.h"
#include "CWaitDialog.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

CSetCounterDlg::CSetCounterDlg() : CDialog(IDD_SET_COUNTER), m_nTotalCount(0) {}

CSetCounterDlg::~CSetCounterDlg() = default;

void CSetCounterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_COUNTER_TOTAL, m_nTotalCount);
}

BOOL CSetCounterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    try
    {
        m_nTotalCount = int(GetScanner()->GetTotalCount());
    }
    catch (CCmdError* e)
    {
        // The unique_ptr deletes the thrown error when the block ends; -1 marks the count as
        // unread.
        std::unique_ptr<CCmdError> own(e);
        m_nTotalCount = -1;
    }
    UpdateData(FALSE);
    // The edit starts unmodified, so OnOK writes only after the user has typed in it.
    SendDlgItemMessage(IDC_COUNTER_TOTAL, EM_SETMODIFY, FALSE, 0);
    return TRUE;
}

int CSetCounterDlg::WriteTotalCount(LPVOID pArg)
{
    try
    {
        GetScanner()->SetTotalCount(DWORD(*static_cast<int*>(pArg)));
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
    }
    return 0;
}

void CSetCounterDlg::OnOK()
{
    if (SendDlgItemMessage(IDC_COUNTER_TOTAL, EM_GETMODIFY, 0, 0))
    {
        // UpdateData(TRUE) fails when the text is not a valid integer; the dialog then stays open
        // and nothing is written.
        if (!UpdateData(TRUE))
            return;
        CWaitDialog wait;
        wait.Run(&CSetCounterDlg::WriteTotalCount, &m_nTotalCount);
    }
    CDialog::OnOK();
}
