/*
 * Waits on the factory line for the next scanner to be plugged in. Windows device-arrival
 * broadcasts for imaging-device interfaces are turned into a posted WM_DEVICE_ARRIVED. This
 * happens only for paths whose vendor and product ids match, or for every arrival when no
 * product-id list was given. The posted handler then offers the caller's device names to the
 * scanner object. The dialog ends with 1 once one of them is selected.
 */
#include "CFactoryWaitDeviceDlg.h"

#include <cstring>

#include "CScannerZelto.h"
#include "CWaitDeviceArrival.h"
#include "ProgramUtil.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// The interface class of imaging devices.
const GUID kImagingDevices = {0x6BDD1FC6, 0x810F, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};

// Formats with lower-case hex, then upper-cases the result. For example, "Vid_%04x" with 0x00AB
// gives "VID_00AB", which matches a path that has already been upper-cased.
CString UpperFormat(LPCSTR pszFormat, WORD id)
{
    CString text;
    text.Format(pszFormat, unsigned(id));
    text.MakeUpper();
    return text;
}
} // namespace

const WORD CFactoryWaitDeviceDlg::kVendorIds[2] = {0x2E7B, 0x3A5D};

BEGIN_MESSAGE_MAP(CFactoryWaitDeviceDlg, CDialog)
ON_WM_DEVICECHANGE()
ON_WM_DESTROY()
ON_MESSAGE(CFactoryWaitDeviceDlg::WM_DEVICE_ARRIVED, &CFactoryWaitDeviceDlg::OnDeviceArrived)
END_MESSAGE_MAP()

CFactoryWaitDeviceDlg::CFactoryWaitDeviceDlg(CWnd* pParent, CStringList* pDeviceNames, CWordArray* pProductIds)
    : CDialog(IDD_FACTORY_WAIT_DEVICE, pParent), m_pDeviceNames(pDeviceNames), m_pProductIds(pProductIds),
      m_hDevNotify(NULL), m_hUser32(NULL), m_pfnRegister(NULL), m_pfnUnregister(NULL)
{
}

// The notification handle was released in OnDestroy, so user32 is freed only after its unregister
// function can no longer be needed.
CFactoryWaitDeviceDlg::~CFactoryWaitDeviceDlg()
{
    if (m_hUser32)
        FreeLibrary(m_hUser32);
}

BOOL CFactoryWaitDeviceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    RegisterForDeviceArrival();
    LocalizeDialog(this);
    return TRUE;
}

// The two functions are looked up at run time. If the system sends no notifications, or a lookup
// fails, m_hDevNotify stays NULL and no arrival ends the wait.
void CFactoryWaitDeviceDlg::RegisterForDeviceArrival()
{
    if (!SystemSendsDeviceNotifications())
        return;
    m_hUser32 = LoadLibraryA("user32.dll");
    if (!m_hUser32)
        return;
    m_pfnRegister = reinterpret_cast<PFN_REGISTER>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_hUser32, "RegisterDeviceNotificationA")));
    m_pfnUnregister = reinterpret_cast<PFN_UNREGISTER>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_hUser32, "UnregisterDeviceNotification")));
    if (!m_pfnRegister || !m_pfnUnregister)
        return;
    DEV_BROADCAST_DEVICEINTERFACE_A filter;
    std::memset(&filter, 0, sizeof(filter));
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kImagingDevices;
    m_hDevNotify = m_pfnRegister(m_hWnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

// A path must contain one of the vendor ids before any product id is tried. With an empty
// productIds list the result is FALSE even when the vendor matches.
BOOL CFactoryWaitDeviceDlg::IsKnownDevicePath(LPCSTR pszPath, const CWordArray& productIds)
{
    CString path(pszPath);
    path.MakeUpper();
    BOOL vendor = FALSE;
    for (WORD id : kVendorIds)
        vendor = vendor || path.Find(UpperFormat("Vid_%04x", id)) >= 0;
    if (!vendor)
        return FALSE;
    LogPrintf("Vendor is Morva\n");
    for (INT_PTR i = 0; i < productIds.GetSize(); ++i)
    {
        if (path.Find(UpperFormat("Pid_%04x", productIds[i])) >= 0)
        {
            LogPrintf("A known device may be connected.\n");
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CFactoryWaitDeviceDlg::OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
{
    const DEV_BROADCAST_HDR* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(dwData);
    // Removals, other device types and a null block are ignored but still reported to Windows as
    // handled.
    if (nEventType != DBT_DEVICEARRIVAL || !hdr || hdr->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return TRUE;
    // A block too short for a path carries none.
    const size_t head = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    if (hdr->dbch_size <= head)
        return TRUE;
    const auto* data = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(hdr);
    // The name is read only up to the end of the announced block, so a name without a terminator
    // cannot be read past it.
    const CString path(data->dbcc_name, int(strnlen(data->dbcc_name, hdr->dbch_size - head)));
    LogPrintf("%s\n", (LPCSTR)path);
    if (!m_pProductIds || IsKnownDevicePath(path, *m_pProductIds))
        PostMessage(WM_DEVICE_ARRIVED, 0, 0);
    return TRUE;
}

// Posted, so the scanner object is asked once the arrival has been fully announced.
LRESULT CFactoryWaitDeviceDlg::OnDeviceArrived(WPARAM, LPARAM)
{
    // The names are tried in list order, and the first one SelectDevice accepts ends the wait. If
    // none is accepted the dialog keeps waiting for the next arrival.
    BOOL selected = FALSE;
    if (m_pDeviceNames)
        for (POSITION pos = m_pDeviceNames->GetHeadPosition(); pos && !selected;)
            selected = GetScanner()->SelectDevice(m_pDeviceNames->GetNext(pos));
    if (selected)
        EndDialog(1);
    return 0;
}

// Unregistration happens here, while the window handle the broadcasts are sent to still exists.
void CFactoryWaitDeviceDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (m_hDevNotify && m_pfnUnregister)
        m_pfnUnregister(m_hDevNotify);
    m_hDevNotify = NULL;
}
