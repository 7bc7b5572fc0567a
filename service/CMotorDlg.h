// The mechanism test: the main motor, the jog motor at a chosen speed, and the flapper, shutter
// and clutch one by one, so the engineer can check the mechanism by ear and eye.
#pragma once

#include "AfxUi.h"
#include "CClutch.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CFlapper.h"
#include "CJogScrollBar.h"
#include "CMainMotor.h"
#include "CShutter.h"

class CMotorDlg : public CDialog
{
public:
    CMotorDlg();
    ~CMotorDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg void OnBnClickedJogStop();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedMainMotor();
    afx_msg void OnBnClickedFlapper();
    afx_msg void OnBnClickedShutter();
    afx_msg void OnBnClickedClutch();

    // Flips the caption to name the next press, then switches the part.
    void Toggle(CMotor& part, int nID, LPCSTR pszOnCaption, LPCSTR pszOffCaption);
    void ToggleMainMotor();

    // Destroyed in reverse order, so the last commands go flapper, shutter, clutch, main motor.
    CMainMotor m_MainMotor;
    CClutch m_Clutch;
    CShutter m_Shutter;
    CFlapper m_Flapper;
    CJogScrollBar m_JogBar;

    DECLARE_MESSAGE_MAP()
};
