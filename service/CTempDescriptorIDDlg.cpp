/*
 * Prompts for a descriptor id of at most 8 characters. DDV_MaxChars rejects longer text on OK, and
 * after OK the entry is in m_strId.
 */
#include "CTempDescriptorIDDlg.h"

#include "LocDialog.h"
#include "resource.h"

CTempDescriptorIDDlg::CTempDescriptorIDDlg() = default;

CTempDescriptorIDDlg::~CTempDescriptorIDDlg() = default;

void CTempDescriptorIDDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TEMP_DESCRIPTOR_ID, m_strId);
    DDV_MaxChars(pDX, m_strId, 8);
}

BOOL CTempDescriptorIDDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    return TRUE;
}
