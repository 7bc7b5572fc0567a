// A modal dialog without a title bar that waits for the scanner to come back on the bus (after a
// restart it asks for in mode 2, or one that someone else caused in modes 0 and 1) and reopens it.
// It learns of arrivals from the system's device notifications and retries on a timer.
#pragma once

#include "AfxWin.h"

class CWaitDeviceArrival : public CDialog
{
public:
    CWaitDeviceArrival();
    ~CWaitDeviceArrival() override;

    // Set by the caller before DoModal. Results: 1 reopened; 2 cancelled or the first step failed.
    BOOL m_bCancelAllowed;
    HDEVNOTIFY m_hNotify;
    // 2: restart the scanner and wait; 0 and 1: only wait.
    int m_nMode;
    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    virtual BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    virtual LRESULT OnOpenDevice(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnBnClickedCancel();
    DECLARE_MESSAGE_MAP()

private:
    void RegisterForDeviceNotification();

    HMODULE m_hUser32;
    HDEVNOTIFY (*m_pfnRegister)(HANDLE, LPVOID, DWORD);
    BOOL (*m_pfnUnregister)(HDEVNOTIFY);
};

// Whether the system sends device notifications (the NT line does): the waits for the scanner
// register for them only there.
BOOL SystemSendsDeviceNotifications();
