// The control sample as a dialog class that records what reaches its message map.
#pragma once

#include <string>
#include <vector>

#include "AfxWin.h"
#include "resource.h"

// One entry per handled message: the message, its notification or scroll code, the control or
// timer id, and a value whose meaning each handler chooses.
struct SampleEvent
{
    UINT message;
    UINT code;
    UINT id;
    int value;
    // Compares all four fields, so whole event vectors can be compared in tests.
    bool operator==(const SampleEvent& o) const
    {
        return message == o.message && code == o.code && id == o.id && value == o.value;
    }
};

class CSampleDialog : public CDialog
{
public:
    explicit CSampleDialog(CWnd* parent = nullptr) : CDialog(IDD_CONTROL_SAMPLE, parent) {}

    std::vector<SampleEvent> events;
    // Returned from UDN_DELTAPOS: non-zero refuses the step.
    LRESULT refuseSpin = 0;
    // When FALSE, OnOK records the press but leaves the dialog open.
    BOOL endOnOK = TRUE;
    // Thread ids of OnInitDialog and of the scroll and WM_APP + 1 handlers, for tests that check
    // which thread ran them.
    DWORD initThread = 0;
    std::vector<DWORD> handlerThreads;
    CButton m_check;

    // Ignores value, so a timer event matches whatever tick count it carries. For example,
    // Saw(WM_TIMER, 0, 2) matches any tick of timer 2.
    bool Saw(UINT message, UINT code, UINT id) const
    {
        for (const SampleEvent& e : events)
            if (e.message == message && e.code == code && e.id == id)
                return true;
        return false;
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // Binds m_check to the check box, so GetDlgItem on that id returns &m_check.
        DDX_Control(pDX, IDC_SAMPLE_CHECK, m_check);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        initThread = GetCurrentThreadId();
        return TRUE;
    }
    void OnOK() override
    {
        events.push_back({WM_COMMAND, BN_CLICKED, IDOK, 0});
        if (endOnOK)
            CDialog::OnOK();
    }
    afx_msg void OnPush() { events.push_back({WM_COMMAND, BN_CLICKED, IDC_SAMPLE_PUSH, 0}); }
    afx_msg void OnCheck()
    {
        // value is the check state read after the click.
        events.push_back({WM_COMMAND, BN_CLICKED, IDC_SAMPLE_CHECK, m_check.GetCheck()});
    }
    afx_msg void OnEditUpdate() { events.push_back({WM_COMMAND, EN_UPDATE, IDC_SAMPLE_EDIT, 0}); }
    afx_msg void OnEditChange() { events.push_back({WM_COMMAND, EN_CHANGE, IDC_SAMPLE_EDIT, 0}); }
    afx_msg void OnComboOk()
    {
        events.push_back({WM_COMMAND, CBN_SELENDOK, IDC_SAMPLE_COMBO,
                          int(SendDlgItemMessage(IDC_SAMPLE_COMBO, CB_GETCURSEL))});
    }
    afx_msg void OnComboChange() { events.push_back({WM_COMMAND, CBN_SELCHANGE, IDC_SAMPLE_COMBO, 0}); }
    afx_msg void OnListChange()
    {
        events.push_back({WM_COMMAND, LBN_SELCHANGE, IDC_SAMPLE_LIST,
                          int(SendDlgItemMessage(IDC_SAMPLE_LIST, LB_GETCURSEL))});
    }
    afx_msg void OnListViewDblClk(NMHDR* pNMHDR, LRESULT* pResult)
    {
        events.push_back(
            {WM_NOTIFY, NM_DBLCLK, UINT(pNMHDR->idFrom), reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem});
        *pResult = 0;
    }
    afx_msg void OnSpinDelta(NMHDR* pNMHDR, LRESULT* pResult)
    {
        auto* ud = reinterpret_cast<NMUPDOWN*>(pNMHDR);
        // value packs both numbers as iPos * 100 + iDelta. For example, position 5 with delta 1
        // gives 501.
        events.push_back({WM_NOTIFY, UDN_DELTAPOS, UINT(pNMHDR->idFrom), ud->iPos * 100 + ud->iDelta});
        *pResult = refuseSpin;
    }
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        // A null pointer is recorded as id 0.
        CWnd* w = reinterpret_cast<CWnd*>(pScrollBar);
        int pos = int(nPos);
        // A trackbar has moved already; a scroll bar only reports.
        if (w && w->GetDlgCtrlID() == IDC_SAMPLE_SLIDER)
            pos = int(w->SendMessage(TBM_GETPOS));
        events.push_back({WM_HSCROLL, nSBCode, w ? UINT(w->GetDlgCtrlID()) : 0u, pos});
        handlerThreads.push_back(GetCurrentThreadId());
    }
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        CWnd* w = reinterpret_cast<CWnd*>(pScrollBar);
        events.push_back({WM_VSCROLL, nSBCode, w ? UINT(w->GetDlgCtrlID()) : 0u, int(nPos)});
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        // value is GetTickCount at arrival, cut to int.
        events.push_back({WM_TIMER, 0, UINT(nIDEvent), int(GetTickCount())});
    }
    afx_msg LRESULT OnApp(WPARAM wParam, LPARAM lParam)
    {
        events.push_back({WM_APP + 1, 0, UINT(wParam), int(lParam)});
        handlerThreads.push_back(GetCurrentThreadId());
        // Replies with twice wParam so a sender can check the answer. For example, wParam 21 gives
        // 42.
        return LRESULT(wParam) * 2;
    }
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
    {
        auto* hdr = reinterpret_cast<DEV_BROADCAST_HDR*>(dwData);
        // A null dwData is recorded as device type -1.
        events.push_back({WM_DEVICECHANGE, nEventType, 0, hdr ? int(hdr->dbch_devicetype) : -1});
        return TRUE;
    }
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam)
    {
        // A command is recorded only if masking off its low four bits leaves 0x10, and such
        // commands skip the default handling. All others go to CDialog.
        if ((nID & 0xFFF0) == 0x10)
            events.push_back({WM_SYSCOMMAND, 0, nID, 0});
        else
            CDialog::OnSysCommand(nID, lParam);
    }
    DECLARE_MESSAGE_MAP()
};
