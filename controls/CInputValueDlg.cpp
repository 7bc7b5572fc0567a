/*
 * Fills two edit controls with m_strName and m_strValue when the dialog opens; DoDataExchange
 * reads nothing back.
 */
#include "CInputValueDlg.h"

namespace
{
const int kNameEdit = 1350;
const int kValueEdit = 1351;
} // namespace

IMPLEMENT_DYNAMIC(CInputValueDlg, CDialog)

CInputValueDlg::CInputValueDlg() {}

CInputValueDlg::~CInputValueDlg() = default;

void CInputValueDlg::DoDataExchange(CDataExchange*) {}

BOOL CInputValueDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(kNameEdit, m_strName);
    SetDlgItemText(kValueEdit, m_strValue);
    return TRUE;
}
