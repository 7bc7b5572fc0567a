/*
 * Modal wait for the scanner to come back. OnInitDialog closes the device (after a Reselect in
 * mode 2) and registers for imaging-interface arrivals; an arrival, or in mode 2 a 12 s first-try
 * timer, arms kOpenTimer, whose tick posts WM_OPEN_DEVICE. OnOpenDevice tries Open and ends with 1
 * on success, otherwise keeps waiting. Enter never closes it, and Escape or the button close it
 * only when m_bCancelAllowed is set.
 */
#include "CWaitDeviceArrival.h"

#include <cstring>
#include <memory>

#include "CCmdError.h"
#include "CScannerZelto.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "resource.h"

namespace
{
const UINT_PTR kOpenTimer = 100;
const UINT kFirstTryMs = 12000;
const UINT kAfterArrivalMs = 4000;
// Posted from the timer, so the open attempt runs from the message loop after OnTimer has
// returned.
const UINT WM_OPEN_DEVICE = WM_USER + 4;
// The interface class of imaging devices.
const GUID kImageInterfaceClass = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// Used only in mode 2 with an empty m_strText: each line goes through LocGetString and they are
// joined with newlines.
const char* const kUpgradeWarning[] = {
    "<Attention>",
    "Do not turn off your computer and scanner or do not disconnect cable.",
    "If you turn off your computer and scanner or disconnect cable while upgrading, the scanner will not work "
    "properly and you may need to call a service person for replacing parts.",
    "Do not run any applications.",
    "When you use a laptop computer, the power source should be taken via AC adapter, not via battery.",
    "Avoid going into stand-by mode during upgrading.",
};
} // namespace

BEGIN_MESSAGE_MAP(CWaitDeviceArrival, CDialog)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_DEVICECHANGE()
ON_MESSAGE(WM_OPEN_DEVICE, &CWaitDeviceArrival::OnOpenDevice)
ON_BN_CLICKED(IDCANCEL, &CWaitDeviceArrival::OnBnClickedCancel)
END_MESSAGE_MAP()

CWaitDeviceArrival::CWaitDeviceArrival()
    : CDialog(IDD_WAIT_DEVICE_ARRIVAL), m_bCancelAllowed(FALSE), m_hNotify(NULL), m_nMode(2), m_hUser32(NULL),
      m_pfnRegister(NULL), m_pfnUnregister(NULL)
{
}

// Balances the LoadLibrary in RegisterForDeviceNotification; the two function pointers are
// unusable after this.
CWaitDeviceArrival::~CWaitDeviceArrival()
{
    if (m_hUser32)
        ::FreeLibrary(m_hUser32);
}

void CWaitDeviceArrival::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

BOOL CWaitDeviceArrival::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without the flag the cancel button keeps its template state.
    if (m_bCancelAllowed)
    {
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        GetDlgItem(IDCANCEL)->ShowWindow(SW_SHOW);
    }
    CScannerZelto* pScanner = GetScanner();
    try
    {
        if (m_nMode == 2)
        {
            CString text = m_strText;
            if (text.IsEmpty())
                for (size_t i = 0; i < sizeof(kUpgradeWarning) / sizeof(kUpgradeWarning[0]); ++i)
                {
                    if (i > 0)
                        text += "\n";
                    text += LocGetString(kUpgradeWarning[i]);
                }
            SetDlgItemText(IDC_WAIT_TEXT, text);
            pScanner->Reselect();
            pScanner->CloseDevice();
            // Tried even when no arrival is ever reported.
            SetTimer(kOpenTimer, kFirstTryMs, NULL);
        }
        else if (m_nMode == 0 || m_nMode == 1)
        {
            // Modes 0 and 1 register before closing the device, and start no timer: only an
            // arrival leads to a reopen.
            SetDlgItemText(IDC_WAIT_TEXT, m_strText);
            RegisterForDeviceNotification();
            pScanner->CloseDevice();
        }
        // Mode 2 and any mode other than 0 and 1 register here; a second call is harmless because
        // registration returns early once m_hNotify is set.
        if (m_nMode != 0 && m_nMode != 1)
            RegisterForDeviceNotification();
    }
    catch (CCmdError* e)
    {
        // A command error ends the dialog with 2 at once, skipping any later steps such as
        // registration.
        delete e;
        EndDialog(2);
    }
    return TRUE;
}

BOOL SystemSendsDeviceNotifications()
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    // Any system on the NT platform counts, by GetVersionExA's platform id alone.
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void CWaitDeviceArrival::RegisterForDeviceNotification()
{
    if (!SystemSendsDeviceNotifications() || m_hNotify)
        return;
    if (!m_hUser32)
        m_hUser32 = ::LoadLibraryA("user32.dll");
    if (!m_hUser32)
        return;
    // Both functions are looked up at run time; if either is missing, no arrivals are reported and
    // only the mode 2 timer can trigger a reopen.
    m_pfnRegister = reinterpret_cast<HDEVNOTIFY (*)(HANDLE, LPVOID, DWORD)>(
        reinterpret_cast<void (*)()>(::GetProcAddress(m_hUser32, "RegisterDeviceNotificationA")));
    m_pfnUnregister = reinterpret_cast<BOOL (*)(HDEVNOTIFY)>(
        reinterpret_cast<void (*)()>(::GetProcAddress(m_hUser32, "UnregisterDeviceNotification")));
    if (!m_pfnRegister || !m_pfnUnregister)
        return;
    DEV_BROADCAST_DEVICEINTERFACE_A filter;
    // Zeroed so that only size, device type and class filter the notifications.
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kImageInterfaceClass;
    m_hNotify = m_pfnRegister(HANDLE(m_hWnd), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

BOOL CWaitDeviceArrival::OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
{
    (void)dwData;
    // Several arrivals close together lead to one reopen, 4 s after the last.
    if (nEventType == DBT_DEVICEARRIVAL)
        SetTimer(kOpenTimer, kAfterArrivalMs, NULL);
    return TRUE;
}

void CWaitDeviceArrival::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kOpenTimer)
    {
        // Killed before posting so each arming leads to one open attempt; a later arrival arms it
        // again.
        KillTimer(kOpenTimer);
        PostMessage(WM_OPEN_DEVICE);
    }
    CDialog::OnTimer(nIDEvent);
}

LRESULT CWaitDeviceArrival::OnOpenDevice(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    BOOL opened = FALSE;
    try
    {
        opened = GetScanner()->Open(0);
    }
    catch (CCmdError* e)
    {
        // A thrown error counts as a failed open.
        delete e;
    }
    // A failed reopen waits quietly for the next arrival.
    if (opened)
        EndDialog(1);
    return 0;
}

// Enter does nothing.
void CWaitDeviceArrival::OnOK() {}

void CWaitDeviceArrival::OnCancel()
{
    // Ends with IDCANCEL, which is 2, the same result as a failed first step.
    if (m_bCancelAllowed)
        CDialog::OnCancel();
}

// Routed through OnCancel so the same flag gates the button.
void CWaitDeviceArrival::OnBnClickedCancel() { OnCancel(); }

void CWaitDeviceArrival::OnDestroy()
{
    CDialog::OnDestroy();
    if (m_hNotify && m_pfnUnregister)
        m_pfnUnregister(m_hNotify);
    // Cleared so the handle is never unregistered twice.
    m_hNotify = NULL;
}
