/*
 * Shows one integer parameter in a single edit. WM_LOAD_VALUE folds the caller's bytes big-endian
 * into m_nValue and shows it. Each edit change reads the text back into m_nValue. WM_STORE_VALUE
 * reads it once more and spreads the value over the caller's bytes, with the last byte lowest. The
 * radios only redisplay m_nValue in the other base.
 */
#include "CScannerCfgValueDlg.h"

#include "HexText.h"
#include "LocText.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CScannerCfgValueDlg, CDialog)
ON_BN_CLICKED(IDC_CFG_HEX, &CScannerCfgValueDlg::OnBnClickedBase)
ON_BN_CLICKED(IDC_CFG_DEC, &CScannerCfgValueDlg::OnBnClickedBase)
ON_EN_UPDATE(IDC_CFG_VALUE, &CScannerCfgValueDlg::OnEnUpdateValue)
END_MESSAGE_MAP()

CScannerCfgValueDlg::CScannerCfgValueDlg() : CDialog(IDD_SCANNER_CFG_VALUE), m_nValue(0) {}

BOOL CScannerCfgValueDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckRadioButton(IDC_CFG_HEX, IDC_CFG_DEC, IDC_CFG_HEX);
    return TRUE;
}

LRESULT CScannerCfgValueDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR count = INT_PTR(wParam);
    BYTE* bytes = reinterpret_cast<BYTE*>(lParam);
    if (message == WM_LOAD_VALUE)
    {
        // More than four bytes keep the last four.
        m_nValue = 0;
        for (INT_PTR i = 0; bytes && i < count; ++i)
            m_nValue = (m_nValue << 8) | bytes[i];
        ShowValue();
        return TRUE;
    }
    if (message == WM_STORE_VALUE)
    {
        if (!ReadValue())
        {
            MessageBox(LocGetString("Illegal Value"), "", MB_OK | MB_TOPMOST);
            return FALSE;
        }
        DWORD value = m_nValue;
        // With two bytes and a value of 0x12345, the bytes become 23 45, and the high bits that do
        // not fit are dropped.
        for (INT_PTR i = count - 1; bytes && i >= 0; --i)
        {
            bytes[i] = BYTE(value & 0xFF);
            value >>= 8;
        }
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CScannerCfgValueDlg::ShowValue()
{
    CString text;
    if (IsDlgButtonChecked(IDC_CFG_HEX) == BST_CHECKED)
        text = FormatHex(m_nValue);
    else
        text.Format("%u", unsigned(m_nValue));
    SetDlgItemText(IDC_CFG_VALUE, text);
}

BOOL CScannerCfgValueDlg::ReadValue()
{
    BOOL valid = FALSE;
    DWORD value = 0;
    if (IsDlgButtonChecked(IDC_CFG_HEX) == BST_CHECKED)
    {
        CString text;
        GetDlgItemText(IDC_CFG_VALUE, text);
        value = ParseHex(text, &valid);
    }
    else
        value = GetDlgItemInt(IDC_CFG_VALUE, &valid, FALSE);
    if (valid)
        m_nValue = value;
    return valid;
}

void CScannerCfgValueDlg::OnBnClickedBase() { ShowValue(); }
// Each keystroke updates m_nValue, so switching base shows the typed number rather than the loaded
// one.
void CScannerCfgValueDlg::OnEnUpdateValue() { ReadValue(); }
