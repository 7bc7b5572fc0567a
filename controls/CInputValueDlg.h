// Shows one wireless parameter's name and value; it changes nothing.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CInputValueDlg : public CDialog
{
    DECLARE_DYNAMIC(CInputValueDlg)

public:
    CInputValueDlg();
    ~CInputValueDlg() override;

    CString m_strName;
    CString m_strValue;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
