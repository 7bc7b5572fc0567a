/*
 * Sorts each scanned code by the patterns of the INI section "Serial Number"; OnOK tries serial
 * number, then MAC address, then SSID, stores and shows the first match, and closes once every
 * code the model needs is filled.
 */
#include "CSerialInputDlg.h"

#include "LocDialog.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
BOOL IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
} // namespace

BEGIN_MESSAGE_MAP(CSerialInputDlg, CDialog)
ON_BN_CLICKED(IDC_CODE_OK, &CSerialInputDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CSerialInputDlg::CSerialInputDlg() : m_bWifi(FALSE) {}

CSerialInputDlg::~CSerialInputDlg() = default;

BOOL CSerialInputDlg::MatchPattern(LPCSTR code, LPCSTR pattern)
{
    const CString c(code), p(pattern);
    if (c.GetLength() != p.GetLength())
        return FALSE;
    for (int i = 0; i < c.GetLength(); i++)
    {
        const char want = p[i], got = c[i];
        // Pattern "##-$$" accepts "12-aF" but not "1A-aF"; the lengths must be equal before any
        // character is compared.
        const BOOL ok = want == '#' ? (got >= '0' && got <= '9') : want == '$' ? IsHexDigit(got) : want == '*' ? TRUE
                                                                                                     : got == want;
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

BOOL CSerialInputDlg::ReadPattern(LPCSTR code, LPCSTR key)
{
    const CString pattern = ReadProgramIniString("Serial Number", key, "");
    if (pattern.IsEmpty())
        return FALSE;
    return MatchPattern(code, pattern);
}

BOOL CSerialInputDlg::IsSerialNumber(const CString& code)
{
    // Only the judging uses the tail; OnOK still stores the whole code as the serial number.
    const CString tail = code.GetLength() <= 7 ? code : code.Right(8);
    return ReadPattern(tail, "SERIAL_NUMBER");
}

BOOL CSerialInputDlg::IsMacAddress(const CString& code) { return ReadPattern(code, "MAC_ADDRESS"); }

BOOL CSerialInputDlg::IsSsid(const CString& code) { return ReadPattern(code, "SSID"); }

BOOL CSerialInputDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LocalizeDialog(this);
    GotoDlgCtrl(GetDlgItem(IDC_CODE_INPUT));
    // FALSE because the focus was already moved to the input field; TRUE would let the dialog set
    // the focus itself.
    return FALSE;
}

void CSerialInputDlg::OnOK()
{
    CString code;
    GetDlgItemText(IDC_CODE_INPUT, code);
    int shown = 0;
    // This order settles codes that fit more than one pattern: such a code becomes the serial
    // number. A later scan of the same kind overwrites the earlier one.
    if (IsSerialNumber(code))
    {
        m_strSerialNumber = code;
        shown = IDC_SERIAL_CODE;
    }
    else if (IsMacAddress(code))
    {
        m_strMacAddress = code;
        shown = IDC_MAC_CODE;
    }
    else if (IsSsid(code))
    {
        m_strSsid = code;
        shown = IDC_SSID_CODE;
    }
    // An unmatched code stays in the input field and nothing is stored.
    if (shown)
    {
        SetDlgItemText(shown, code);
        SetDlgItemText(IDC_CODE_INPUT, "");
    }
    const BOOL done = m_bWifi ? !m_strSerialNumber.IsEmpty() && !m_strMacAddress.IsEmpty() && !m_strSsid.IsEmpty()
                              : !m_strSerialNumber.IsEmpty();
    if (done)
        EndDialog(IDOK);
}

void CSerialInputDlg::OnCancel()
{
    // Cancel keeps whatever text is in the field as the serial number, matched or not.
    GetDlgItemText(IDC_CODE_INPUT, m_strSerialNumber);
    EndDialog(IDCANCEL);
}

// The button takes a code as Enter does.
void CSerialInputDlg::OnBnClickedOk() { OnOK(); }
