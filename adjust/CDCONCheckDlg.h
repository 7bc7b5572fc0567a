// The drive and sensor board checked by hand: the main and feed motors at a chosen speed, profile
// and direction, the lamps of both sides, and live pictures of the paper sensors and keys that
// follow the scanner's sensor status word.
#pragma once

#include <deque>
#include <memory>

#include "AfxUi.h"
#include "CBitmap.h"
#include "CArrayT.h"
#include "CComboBox.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CFlatBetMotor.h"
#include "CJogScrollBar.h"
#include "CLED.h"
#include "CMainMotor.h"
#include "CPickMotor.h"
#include "CQozArchiveLong.h"
#include "CStatic.h"

class CDCONCheckDlg : public CDialog
{
public:
    enum
    {
        TIMER_STATUS = 100,
        STATUS_PERIOD_MS = 100,
        STOP_WAIT_MS = 10000,
        BITMAP_COUNT = 32
    };

    CDCONCheckDlg();
    ~CDCONCheckDlg() override;

    // The loaded picture of a bitmap resource id, NULL for another id.
    HBITMAP GetPicture(UINT nIDBitmap) const;

    // What the status thread shares with the dialog: the word and the stop event. The thread holds
    // its own share, so one still in a command after the dialog has gone touches nothing of it.
    struct Status;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnBnClickedJogStop();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedClose();
    afx_msg void OnBnClickedMainStart();
    afx_msg void OnBnClickedMainColorToggle();
    afx_msg void OnBnClickedMainDirectionToggle();
    afx_msg void OnBnClickedFeedStart();
    afx_msg void OnBnClickedFeedColorToggle();
    afx_msg void OnBnClickedFeedDirectionToggle();
    afx_msg void OnBnClickedFlatStart();
    afx_msg void OnBnClickedFlatColorToggle();
    afx_msg void OnBnClickedFlatDirectionToggle();
    afx_msg void OnCbnSelendokMainSpeed();
    afx_msg void OnCbnSelendokFeedSpeed();
    afx_msg void OnCbnSelendokMainColor();
    afx_msg void OnCbnSelendokMainDirection();
    afx_msg void OnCbnSelendokFeedColor();
    afx_msg void OnCbnSelendokFeedDirection();
    afx_msg void OnBnClickedLamp1();
    afx_msg void OnBnClickedLamp2();
    afx_msg void OnBnClickedLamp3();
    afx_msg void OnBnClickedLamp4();
    afx_msg void OnBnClickedLamp5();
    afx_msg void OnBnClickedLamp6();
    afx_msg void OnBnClickedFront();
    afx_msg void OnBnClickedBack();
    afx_msg void OnBnClickedAnalog();
    afx_msg void OnBnClickedFeedSensor();
    afx_msg void OnBnClickedDfdSetting();

    void StartStop(CMotor& motor, int nID, LPCSTR pszStart, LPCSTR pszStop);
    void ToggleColor(CMotor& motor, int nID);
    void ToggleDirection(CMotor& motor, int nID);
    // Runs change while the motor is off, then it starts again if it ran.
    template <class Change> void Restarting(CMotor& motor, Change change);
    void SelectSpeed(CMotor& motor, CComboBox& combo);
    void Lamp(int nID, BOOL& flag, void (CLED::*on)(), void (CLED::*off)());
    BOOL StartStatusThread();
    static UINT StatusThread(LPVOID shared);

    // Carried for the board check's older forms; no control reaches them.
    void ToggleMainMotor();
    void ToggleLampMode();
    void SendCommandFA();
    int AverageAdChannel1();

    // Destroyed in reverse order: the lamps go off, then the third, feed and main motors stop.
    CMainMotor m_MainMotor;
    CPickMotor m_PickMotor;
    CFlatBetMotor m_FlatBetMotor;
    CLED m_LED;
    CBitmap m_Bitmaps[BITMAP_COUNT];
    std::shared_ptr<Status> m_pStatus;
    HANDLE m_hThread;
    CString m_strTitle;
    CQozArchiveLong m_ChataCount;
    CJogScrollBar m_JogBar;
    std::deque<int> m_AdHistory;

    CComboBox m_MainSpeed, m_FeedSpeed, m_MainColor, m_MainDirection, m_FeedColor, m_FeedDirection;
    CStatic m_StartKey, m_StopKey, m_Door, m_Regist, m_Feed, m_Key3, m_Key1, m_Key2, m_PowerKey, m_Flapper;

    DECLARE_MESSAGE_MAP()
};
