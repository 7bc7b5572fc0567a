// Step 1 of the factory sequence: the label codes scanned one after another into one field and
// sorted into serial number, MAC address and SSID by the patterns of the program INI.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CSerialInputDlg : public CDialog
{
public:
    CSerialInputDlg();
    ~CSerialInputDlg() override;

    // '#' a decimal digit, '$' a hexadecimal digit, '*' any character, any other itself.
    static BOOL MatchPattern(LPCSTR code, LPCSTR pattern);
    // FALSE when the key's pattern is empty.
    static BOOL ReadPattern(LPCSTR code, LPCSTR key);
    // The last 8 characters (all of a shorter code) against "SERIAL_NUMBER".
    static BOOL IsSerialNumber(const CString& code);
    static BOOL IsMacAddress(const CString& code);
    static BOOL IsSsid(const CString& code);

    CString m_strSerialNumber;
    CString m_strMacAddress;
    CString m_strSsid;
    // Set by the caller: the model has a wireless module, so all three codes are needed.
    BOOL m_bWifi;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnBnClickedOk();

    DECLARE_MESSAGE_MAP()
};
