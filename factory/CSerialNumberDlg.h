// Reads and sets the 16-byte serial number field of the service data page.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"

class CCmdError;

class CSerialNumberDlg : public CDialog
{
public:
    CSerialNumberDlg();
    ~CSerialNumberDlg() override;

    CString m_strSerial;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void ShowError(CCmdError* e);

    afx_msg void OnBnClickedSet();

    DECLARE_MESSAGE_MAP()
};
