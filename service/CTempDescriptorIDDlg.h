// A small prompt for a descriptor id of up to 8 characters.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"

class CTempDescriptorIDDlg : public CDialog
{
public:
    CTempDescriptorIDDlg();
    ~CTempDescriptorIDDlg() override;

    CString m_strId;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
