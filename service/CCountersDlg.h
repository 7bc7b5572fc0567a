// The usage counters of the service data page: shown, overwritten one at a time or all at once,
// and the roller count reset after a roller replacement.
#pragma once

#include "AfxUi.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CSpinButtonCtrl.h"

class CCmdError;
class CServiceData;

class CCountersDlg : public CDialog
{
public:
    CCountersDlg();
    ~CCountersDlg() override;

    // Mask bits of the write routine, one per field.
    enum
    {
        SET_TOTAL = 0x001,
        SET_P01 = 0x002,
        SET_P02 = 0x004,
        SET_P03 = 0x008,
        SET_REPLACEMENT1 = 0x020,
        SET_REPLACEMENT2 = 0x040,
        SET_REPLACEMENT3 = 0x080,
        SET_ROLLER = 0x100,
        SET_ALL = 0x1FF
    };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void WriteCounters(UINT nMask);
    void ShowCounters(const CServiceData& page, BOOL bAll);
    // Until a read of the page has succeeded, the edits hold no real values to write back.
    void EnableSetButtons(BOOL bEnable);
    void ShowError(CCmdError* e);

    afx_msg void OnBnClickedSetTotal();
    afx_msg void OnBnClickedSetP01();
    afx_msg void OnBnClickedSetP02();
    afx_msg void OnBnClickedSetP03();
    afx_msg void OnBnClickedSetAll();
    afx_msg void OnBnClickedSetReplacement1();
    afx_msg void OnBnClickedSetReplacement2();
    afx_msg void OnBnClickedSetReplacement3();
    afx_msg void OnBnClickedReset();
    afx_msg void OnBnClickedSetRoller();

    CEdit m_TotalEdit, m_P01Edit, m_P02Edit, m_P03Edit;
    CEdit m_Replacement1Edit, m_Replacement2Edit, m_Replacement3Edit;
    CSpinButtonCtrl m_TotalSpin, m_P01Spin, m_P02Spin, m_P03Spin;
    CSpinButtonCtrl m_Replacement1Spin, m_Replacement2Spin, m_Replacement3Spin;
    BOOL m_bPageRead;

    DECLARE_MESSAGE_MAP()
};
