// The check wizard's ultrasonic page: waits until the double-feed sensor reports a sonic level and
// a noise level within their limits steadily; fails by itself when no good sample comes in time.
#pragma once

#include "CCheckTemplatePropertyPage.h"
#include "CArrayT.h"

class CPspUssCheckDlg : public CCheckTemplatePropertyPage
{
public:
    enum
    {
        TIMER_DISPLAY = 100,
        USS_PAGE_SIZE = 128
    };

    explicit CPspUssCheckDlg(CResultSet* pResults);

    BOOL OnInitDialog() override;
    CString GetCheckName() override { return "USS Check"; }
    int AutoAdvance() override { return 1; }
    int RecordPassResult() override { return 1; }
    int DoCheck() override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    void ShowHexByte(int id, BYTE value);

    CByteArray m_UssPage;
    CCriticalSection m_UssLock;
    CBitmap m_LampOn;
    CBitmap m_LampOff;
    CBitmap m_PhaseOn;
    CBitmap m_PhaseOff;

    DECLARE_MESSAGE_MAP()
};
