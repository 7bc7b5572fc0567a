// Asks for an access code; the edit masks what is typed.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CPasswordDialog : public CDialog
{
public:
    CPasswordDialog();
    ~CPasswordDialog() override;

    // Runs the dialog; on IDOK the typed text goes to strCode. The modal result.
    INT_PTR QueryPassword(CString& strCode);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_strPassword;
};
