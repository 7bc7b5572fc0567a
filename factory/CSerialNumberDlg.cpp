/*
 * Reads the scanner's serial number into the edit field when the dialog opens and writes the
 * edited text back on the Set button; a scanner error in either step is shown and leaves the
 * dialog open.
 */
#include "CSerialNumberDlg.h"

#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CmdErrorBox.h"
#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
// The field holds 16 bytes; at most 15 characters, so a NUL always ends the text.
const int kSerialField = 16;
} // namespace

BEGIN_MESSAGE_MAP(CSerialNumberDlg, CDialog)
ON_BN_CLICKED(IDC_SET_SERIAL, &CSerialNumberDlg::OnBnClickedSet)
END_MESSAGE_MAP()

CSerialNumberDlg::CSerialNumberDlg() {}

CSerialNumberDlg::~CSerialNumberDlg() = default;

void CSerialNumberDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SERIAL_EDIT, m_strSerial);
}

BOOL CSerialNumberDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    try
    {
        GetScanner()->GetSerialNumber(m_strSerial);
        SetDlgItemText(IDC_SERIAL_EDIT, m_strSerial);
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
    return TRUE;
}

void CSerialNumberDlg::ShowError(CCmdError* e) { ShowCmdError(this, e); }

void CSerialNumberDlg::OnBnClickedSet()
{
    CString text;
    GetDlgItemText(IDC_SERIAL_EDIT, text);
    // "ABC" becomes A, B, C and 13 zero bytes; text of 16 or more characters is cut to its first
    // 15.
    text = text.Left(kSerialField - 1);
    CMsgBuffer field(kSerialField);
    field.Fill(0);
    std::memcpy(field.GetData(), (LPCSTR)text, size_t(text.GetLength()));
    try
    {
        GetScanner()->SetSerialNumber(field);
        // The member changes only after the scanner accepted the field.
        m_strSerial = text;
    }
    catch (CCmdError* e)
    {
        ShowError(e);
    }
}
