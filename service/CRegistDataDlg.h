// The registration pair of the scanner as raw dot counts: shown when the dialog opens and written
// with "&Set".
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"

class CRegistDataDlg : public CDialog
{
public:
    CRegistDataDlg();
    ~CRegistDataDlg() override;

    // Word 0 ("Off :") and word 2 ("On :") of the pair.
    int m_nOff;
    int m_nOn;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnBnClickedSet();
    DECLARE_MESSAGE_MAP()
};
