// The feed sensor's stored reference, shown and typed in by hand. The chatter count of a sampling
// mode that the dialog carries but never starts is kept in the profile.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CQozArchiveLong.h"
#include "CSpinButtonCtrl.h"

class CFeedSensorAdjustmentDlg : public CDialog
{
public:
    enum
    {
        TIMER_SAMPLE = 100,
        CHATA_MIN = 1,
        CHATA_MAX = 16,
        CHATA_DEFAULT = 10
    };

    CFeedSensorAdjustmentDlg();
    ~CFeedSensorAdjustmentDlg() override;

    LONG GetChatterCount() const { return m_ChatterCount.GetValue(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnBnClickedSet();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDeltaposChatterSpin(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEnUpdateChatter();

    // FALSE (the field untouched) when the read fails.
    BOOL ShowReference();

    CQozArchiveLong m_ChatterCount;
    CSpinButtonCtrl m_ChatterSpin;

    DECLARE_MESSAGE_MAP()
};
