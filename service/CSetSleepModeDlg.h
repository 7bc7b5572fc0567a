// Switches the scanner's sleep mode on (the default sleep time) or off.
#pragma once

#include "AfxUi.h"
#include "CDialog.h"

class CSetSleepModeDlg : public CDialog
{
public:
    CSetSleepModeDlg();
    ~CSetSleepModeDlg() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnBnClickedMode();

    // Without a read the shown choice is a guess: only a choice the user made is written then.
    BOOL m_bRead;
    BOOL m_bChanged;

    DECLARE_MESSAGE_MAP()
};
