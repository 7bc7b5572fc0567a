/*
 * Edits a parameter of single bytes in a child dialog with up to eight edits. The parent sends
 * WM_LOAD_VALUE to copy its bytes into m_Bytes and show them, and WM_STORE_VALUE to read the edits
 * back and copy them out; both carry the count in wParam and the bytes in lParam. ShowBytes sets
 * m_bUpdating while it writes the edits, so the EN_UPDATE each write causes does not read back a
 * half-filled set. The hex and decimal radios only reformat the same bytes.
 */
#include "CScannerCfgArray.h"

#include <algorithm>
#include <cstring>

#include "HexText.h"
#include "LocText.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CScannerCfgArray, CDialog)
ON_BN_CLICKED(IDC_CFG_HEX, &CScannerCfgArray::OnBnClickedBase)
ON_BN_CLICKED(IDC_CFG_DEC, &CScannerCfgArray::OnBnClickedBase)
END_MESSAGE_MAP()

CScannerCfgArray::CScannerCfgArray() : CDialog(IDD_SCANNER_CFG_ARRAY), m_bUpdating(FALSE) {}

BOOL CScannerCfgArray::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckRadioButton(IDC_CFG_HEX, IDC_CFG_DEC, IDC_CFG_HEX);
    return TRUE;
}

LRESULT CScannerCfgArray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR count = INT_PTR(wParam);
    BYTE* bytes = reinterpret_cast<BYTE*>(lParam);
    switch (message)
    {
    case WM_LOAD_VALUE:
        // A null pointer loads nothing, so every edit then goes disabled and empty.
        m_Bytes.SetSize(bytes ? count : 0);
        if (count && bytes)
            std::memcpy(m_Bytes.GetData(), bytes, size_t(count));
        ShowBytes();
        return TRUE;
    case WM_STORE_VALUE:
        if (!ReadBytes())
        {
            MessageBox(LocGetString("Illegal Value"), "", MB_OK | MB_TOPMOST);
            return FALSE;
        }
        // At most the smaller of the two sizes is copied. Bytes past the eighth edit go back as
        // they were loaded, since ReadBytes never touches them.
        if (bytes && count > 0 && m_Bytes.GetSize())
            std::memcpy(bytes, m_Bytes.GetData(), size_t(std::min(count, m_Bytes.GetSize())));
        return TRUE;
    case WM_COMMAND:
        // Each of the eight edits reads its byte back as it changes.
        if (HIWORD(wParam) == EN_UPDATE && LOWORD(wParam) >= IDC_CFG_BYTE0 && LOWORD(wParam) < IDC_CFG_BYTE0 + EDITS)
        {
            ReadBytes();
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CScannerCfgArray::ShowBytes()
{
    m_bUpdating = TRUE;
    const BOOL hex = IsDlgButtonChecked(IDC_CFG_HEX) == BST_CHECKED;
    for (int i = 0; i < EDITS; ++i)
    {
        CWnd* edit = GetDlgItem(IDC_CFG_BYTE0 + i);
        if (!edit)
            continue;
        // Edits past the parameter's length are emptied and disabled. For example, a 3-byte
        // parameter leaves edits 3 to 7 off.
        if (i >= m_Bytes.GetSize())
        {
            edit->EnableWindow(FALSE);
            SetDlgItemText(IDC_CFG_BYTE0 + i, "");
            continue;
        }
        edit->EnableWindow(TRUE);
        CString text;
        text.Format(hex ? "%02X" : "%u", unsigned(m_Bytes[i]));
        SetDlgItemText(IDC_CFG_BYTE0 + i, text);
    }
    m_bUpdating = FALSE;
}

BOOL CScannerCfgArray::ReadBytes()
{
    if (m_bUpdating)
        return TRUE;
    const BOOL hex = IsDlgButtonChecked(IDC_CFG_HEX) == BST_CHECKED;
    BOOL all = TRUE;
    // Only bytes that have an edit are read.
    const INT_PTR n = std::min<INT_PTR>(m_Bytes.GetSize(), EDITS);
    for (INT_PTR i = 0; i < n; ++i)
    {
        BOOL valid = FALSE;
        DWORD value = 0;
        if (hex)
        {
            CString text;
            GetDlgItemText(int(IDC_CFG_BYTE0 + i), text);
            value = ParseHex(text, &valid);
        }
        else
            value = GetDlgItemInt(int(IDC_CFG_BYTE0 + i), &valid, FALSE);
        if (valid)
            m_Bytes[i] = BYTE(value);
        all = all && valid;
    }
    return all;
}

void CScannerCfgArray::OnBnClickedBase() { ShowBytes(); }
