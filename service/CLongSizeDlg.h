// The longest document the scanner accepts, in millimetres, within the limits it reports.
#pragma once

#include "AfxWin.h"

class CLongSizeDlg : public CDialog
{
public:
    CLongSizeDlg();
    ~CLongSizeDlg() override;

    // The one-decimal text of a length in millimetres.
    static CString FormatMillimetres(int value);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnEnChangeLength();

    static int ApplyJob(LPVOID pDialog);
    void Apply();

    DECLARE_MESSAGE_MAP()
};
