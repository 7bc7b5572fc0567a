// The check wizard's Motor page: a second after the page is shown, it turns the feed and the
// separation motor in turn and asks the worker whether each moves.
#pragma once

#include "CCheckTemplatePropertyPage.h"

class CPspMotorCheckDlg : public CCheckTemplatePropertyPage
{
public:
    enum
    {
        TIMER_START = 100
    };

    explicit CPspMotorCheckDlg(CResultSet* pResults);

    BOOL OnSetActive() override;
    CString GetCheckName() override { return "Motor Check"; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    void RunMotorCheck();

    DECLARE_MESSAGE_MAP()
};
