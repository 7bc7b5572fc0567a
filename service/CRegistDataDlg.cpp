#include "CRegistDataDlg.h"

#include <algorithm>
#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
// The words are signed 16-bit; a larger typed number would wrap into another position.
WORD ToWord(int value) { return WORD(short(std::clamp(value, -32768, 32767))); }
} // namespace

BEGIN_MESSAGE_MAP(CRegistDataDlg, CDialog)
ON_BN_CLICKED(IDC_REGIST_SET, &CRegistDataDlg::OnBnClickedSet)
END_MESSAGE_MAP()

CRegistDataDlg::CRegistDataDlg() : m_nOff(0), m_nOn(0) {}

CRegistDataDlg::~CRegistDataDlg() = default;

void CRegistDataDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_REGIST_OFF, m_nOff);
    DDX_Text(pDX, IDC_REGIST_ON, m_nOn);
}

BOOL CRegistDataDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    int off = 0, on = 0;
    try
    {
        GetScanner()->GetResistData(&off, &on);
    }
    catch (CCmdError* e)
    {
        // An error may not run on through the window layer's loop: tell it and leave.
        ShowCmdError(this, e);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    m_nOff = short(off);
    m_nOn = short(on);
    UpdateData(FALSE);
    return TRUE;
}

void CRegistDataDlg::OnBnClickedSet()
{
    if (!UpdateData(TRUE))
        return;
    try
    {
        GetScanner()->SetResistData(ToWord(m_nOff), ToWord(m_nOn));
    }
    catch (CCmdError* e)
    {
        ShowCmdError(this, e);
    }
}
