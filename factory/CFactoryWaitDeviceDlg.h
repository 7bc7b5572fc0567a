// The factory line's wait between two scanners: ends with 1 once a scanner of this model has been
// plugged in and the scanner object accepted it, with 2 by "&End".
#pragma once

#include "AfxUi.h"
#include "CArrayT.h"
#include "CDialog.h"
#include "CListT.h"

class CFactoryWaitDeviceDlg : public CDialog
{
public:
    enum
    {
        WM_DEVICE_ARRIVED = WM_APP + 6
    };

    // Both lists stay the caller's; no product ids means every imaging device that arrives counts.
    CFactoryWaitDeviceDlg(CWnd* pParent, CStringList* pDeviceNames, CWordArray* pProductIds);
    ~CFactoryWaitDeviceDlg() override;

    // The ids of the maker's USB vendors.
    static const WORD kVendorIds[2];

    // Whether a device path names one of the product ids of the maker's vendors (compared upper-cased).
    static BOOL IsKnownDevicePath(LPCSTR pszPath, const CWordArray& productIds);

protected:
    BOOL OnInitDialog() override;
    void RegisterForDeviceArrival();
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    afx_msg LRESULT OnDeviceArrived(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();

    CStringList* m_pDeviceNames;
    CWordArray* m_pProductIds;
    HDEVNOTIFY m_hDevNotify;
    HMODULE m_hUser32;
    typedef HDEVNOTIFY (*PFN_REGISTER)(HANDLE, LPVOID, DWORD);
    typedef BOOL (*PFN_UNREGISTER)(HDEVNOTIFY);
    PFN_REGISTER m_pfnRegister;
    PFN_UNREGISTER m_pfnUnregister;

    DECLARE_MESSAGE_MAP()
};
