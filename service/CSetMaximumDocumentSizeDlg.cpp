#include "CSetMaximumDocumentSizeDlg.h"

#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "CServiceUserData.h"
#include "ProgramUtil.h"
#include "resource.h"

// The limits are fixed by the unit; they stand even when the page cannot be read.
CSetMaximumDocumentSizeDlg::CSetMaximumDocumentSizeDlg()
    : CDialog(IDD_MAX_DOCUMENT_SIZE), m_dwCurrentLength(0),
      m_dwLongLimit(CServiceUserData::GetMaxDocumentLengthLimit()),
      m_dwShortLimit(CServiceUserData::GetMinDocumentLengthLimit())
{
}

CSetMaximumDocumentSizeDlg::~CSetMaximumDocumentSizeDlg() = default;

BOOL CSetMaximumDocumentSizeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CCmdError* readError = NULL;
    try
    {
        m_dwCurrentLength = GetScanner()->GetMaxDocumentLength();
        m_dwLongLimit = GetScanner()->GetMaxDocumentLengthLimit();
        m_dwShortLimit = GetScanner()->GetMinDocumentLengthLimit();
    }
    catch (CCmdError* e)
    {
        readError = e;
    }
    CString text;
    text.Format("%0.1f(mm)", m_dwShortLimit / 1000.0);
    SetDlgItemText(IDC_MAX_SIZE_SHORT_TEXT, text);
    text.Format("%0.1f(mm)", m_dwLongLimit / 1000.0);
    SetDlgItemText(IDC_MAX_SIZE_LONG_TEXT, text);
    if (readError)
    {
        // No radio: the stored length is unknown, so OK writes only a length the user picks.
        ShowCmdError(this, readError);
        return TRUE;
    }
    // The ids run backwards (long 1185, short 1184), so no range check.
    const BOOL bLong = m_dwCurrentLength == m_dwLongLimit;
    CheckDlgButton(IDC_MAX_SIZE_LONG, bLong ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MAX_SIZE_SHORT, bLong ? BST_UNCHECKED : BST_CHECKED);
    return TRUE;
}

void CSetMaximumDocumentSizeDlg::OnOK()
{
    const BOOL bLong = IsDlgButtonChecked(IDC_MAX_SIZE_LONG);
    if (bLong || IsDlgButtonChecked(IDC_MAX_SIZE_SHORT))
    {
        try
        {
            GetScanner()->SetMaxDocumentLength(bLong ? m_dwLongLimit : m_dwShortLimit);
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
        }
    }
    CDialog::OnOK();
}
