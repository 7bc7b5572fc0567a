/*
 * Asks for a password in a modal dialog. The typed text is captured in OnOK and handed to the
 * caller.
 */
#include "CPasswordDialog.h"

#include "LocDialog.h"
#include "resource.h"

CPasswordDialog::CPasswordDialog() {}

CPasswordDialog::~CPasswordDialog() = default;

void CPasswordDialog::DoDataExchange(CDataExchange*) {}

BOOL CPasswordDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    return TRUE;
}

void CPasswordDialog::OnOK()
{
    GetDlgItemText(IDC_PASSWORD, m_strPassword);
    CDialog::OnOK();
}

// strCode is changed only when the dialog returns IDOK. On cancel it keeps the value it had.
INT_PTR CPasswordDialog::QueryPassword(CString& strCode)
{
    const INT_PTR result = LocDoModal(*this, IDD_PASSWORD);
    if (result == IDOK)
        strCode = m_strPassword;
    return result;
}
