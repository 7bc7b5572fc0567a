/*
 * Drives a Still Image scanner through one CStiAccess object and one CStiDevice. OpenDevice
 * attaches access and scans the device list for an entry whose local name matches a configured
 * "STI\" name. It then creates and locks that device, reads its state, and records the bus
 * transfer limit. CloseDevice unlocks and releases the device and drops access. Read, Write and
 * ExecuteNoData each run under m_commandLock and pass the command block's bytes to the device.
 * They turn a negative result into an error thrown from the device's sense data.
 */
#include "CSTIIF.h"

#include <cstring>
#include <mutex>

#include "CCmdError.h"
#include "CStiAccess.h"
#include "CStiDevice.h"

namespace
{
// Frees a device list on every path.
struct ListHolder
{
    STI_DEVICE_INFORMATIONW* list = NULL;
    ~ListHolder()
    {
        if (list)
            LocalFree(list);
    }
};

// A command that the bus refused for its length comes back with the stand-in's length sense.
[[noreturn]] void ThrowSense(CStiDevice* device, const CCommandObject& transport, int size)
{
    // Zeroed so that any bytes GetSense does not fill hold a defined value.
    BYTE sense[CCmdError::FIXED_SENSE_SIZE] = {};
    device->GetSense(sense, sizeof sense);
    // A length refusal becomes the transport's transfer-limit error for the requested size.
    if (sense[0] == STI_LENGTH_SENSE_CODE)
        throw transport.NewTransferLimitError(DWORD(size));
    throw new CCmdError(sense, int(sizeof sense));
}

// What the bus under the device carries in one command (Sti.h); nothing known when the escape fails.
void ReadTransferLimit(CStiDevice* device, CCommandObject& transport)
{
    tagSTILIMIT limit = {};
    DWORD actual = 0;
    // A failed escape or a short reply resets limit to all zeros instead of using partly written
    // bytes.
    if (FAILED(device->Escape(STI_ESCAPE_GET_TRANSFER_LIMIT, NULL, 0, &limit, sizeof limit, &actual)) ||
        actual != sizeof limit)
        limit = tagSTILIMIT{};
    // Terminates szNode even when the device filled every byte, so SetTransferLimit always gets a
    // bounded string.
    limit.szNode[sizeof limit.szNode - 1] = 0;
    transport.SetTransferLimit(limit.dwMaxTransfer, limit.szNode);
}
} // namespace

CSTIIF::CSTIIF() = default;

CSTIIF::~CSTIIF()
{
    // Closing first releases the device on the worker before the access object stops it.
    CloseDevice();
}

BOOL CSTIIF::AttachStiAccess()
{
    HRESULT hr = S_OK;
    // Access is obtained once and then reused; a later call with access already held just reports
    // success.
    if (!m_pAccess)
        hr = GetStiAccess(reinterpret_cast<HINSTANCE>(GetHandle()), &m_pAccess);
    // Success needs both a pointer and exactly S_OK; any other success code counts as failure.
    return m_pAccess && hr == S_OK;
}

void CSTIIF::ReleaseStiAccess()
{
    if (m_pAccess)
        m_pAccess->Release();
    m_pAccess = NULL;
}

BOOL CSTIIF::AttachAndOpen()
{
    // The attach result is ignored, because OpenDevice attaches again itself and fails when access
    // is missing.
    AttachStiAccess();
    return OpenDevice();
}

BOOL CSTIIF::MatchName(LPCSTR configured, LPCSTR localName)
{
    // Only configured names that carry the "STI\" prefix can match.
    if (!configured || !localName || std::strncmp(configured, "STI\\", 4) != 0)
        return FALSE;
    const char* text = configured + 4;
    // A prefix match on the text after "STI\": "STI\Scan" matches the local name "Scanner 1".
    return std::strncmp(localName, text, std::strlen(text)) == 0;
}

const char* CSTIIF::FindName(const STI_DEVICE_INFORMATIONW& info)
{
    char local[256] = {};
    if (info.pszLocalName)
        WideCharToMultiByte(CP_ACP, 0, info.pszLocalName, -1, local, sizeof local, NULL, NULL);
    // The forced terminator bounds the string whatever the conversion wrote.
    local[sizeof local - 1] = 0;
    for (int i = 0;; ++i)
    {
        // Configured names are tried in index order until one comes back NULL or empty, and the
        // first match wins.
        const char* name = GetDeviceName(i);
        if (!name || !*name)
            return NULL;
        if (MatchName(name, local))
            return name;
    }
}

BOOL CSTIIF::IsDevicePresent()
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    if (!AttachStiAccess())
        return FALSE;
    // A device that is already open counts as present without querying the list again.
    if (m_pDevice)
        return TRUE;
    ListHolder holder;
    DWORD count = 0;
    // A failed list query closes everything, which also drops the access object.
    if (FAILED(m_pAccess->GetDeviceList(&count, &holder.list)))
    {
        CloseDevice();
        return FALSE;
    }
    // Only reports presence; nothing is created or opened here.
    for (DWORD d = 0; holder.list && d < count; ++d)
        if (FindName(holder.list[d]))
            return TRUE;
    return FALSE;
}

BOOL CSTIIF::OpenDevice()
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    if (!AttachStiAccess())
        return FALSE;
    if (m_pDevice)
        return TRUE;
    BOOL ok = FALSE;
    {
        ListHolder holder;
        DWORD count = 0;
        if (SUCCEEDED(m_pAccess->GetDeviceList(&count, &holder.list)) && holder.list && count)
        {
            // Stops at the first entry that both matches and is created. When CreateDevice fails,
            // the loop moves on to the next matching entry.
            for (DWORD d = 0; d < count && !m_pDevice; ++d)
            {
                const char* name = FindName(holder.list[d]);
                if (!name)
                    continue;
                CStiDevice* device = NULL;
                if (SUCCEEDED(m_pAccess->CreateDevice(holder.list[d].szDeviceInternalName, &device)) &&
                    device)
                {
                    m_pDevice = device;
                    // Records which configured name was used for this device.
                    SetDeviceName(name);
                }
            }
        }
        // Locking may wait up to LOCK_TIMEOUT_MS. A device that is found but cannot be locked
        // fails the open.
        if (m_pDevice && SUCCEEDED(m_pDevice->LockDevice(LOCK_TIMEOUT_MS)))
        {
            m_bLocked = TRUE;
            // Any state other than 1, including the value kept when GetState fails, leaves
            // m_bOnline FALSE.
            DWORD state = 2;
            if (FAILED(m_pDevice->GetState(&state)))
                state = 2;
            m_bOnline = state == 1;
            // An online device must accept SetState(1) for the open to succeed; an offline one
            // succeeds without the call.
            ok = !m_bOnline || SUCCEEDED(m_pDevice->SetState(1));
        }
    }
    if (!ok)
        CloseDevice();
    else
        ReadTransferLimit(m_pDevice, *this);
    return ok;
}

void CSTIIF::CloseDevice()
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    if (m_pDevice)
    {
        // UnLockDevice is called only when LockDevice succeeded, and before Release lets the
        // device go.
        if (m_bLocked)
            m_pDevice->UnLockDevice();
        m_pDevice->Release();
        m_pDevice = NULL;
    }
    m_bLocked = FALSE;
    m_bOnline = FALSE;
    // Access is dropped too, so the next open attaches afresh.
    ReleaseStiAccess();
}

void CSTIIF::Reconnect()
{
    // Held across both steps so that no command runs between the close and the reopen. The
    // reopen's result is discarded, which leaves m_pDevice NULL when it fails.
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    CloseDevice();
    OpenDevice();
}

DWORD CSTIIF::GetDeviceValue()
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    DWORD value = 0;
    // Returns 0 both when no device is open and when the query fails.
    if (!m_pDevice || FAILED(m_pDevice->GetVendorValue(&value)))
        return 0;
    return value;
}

CStiDevice* CSTIIF::RequireDevice()
{
    // The lock_guard in the calling command releases m_commandLock as this exception leaves.
    if (!m_pDevice)
        throw new CCmdError("Scanner is not open.");
    return m_pDevice;
}

int CSTIIF::Read(CCDB& cdb, void* data, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    CStiDevice* device = RequireDevice();
    HRESULT hr = device->Read(cdb.GetData(), int(cdb.GetSize()), data, size);
    // Any negative HRESULT is an error. The sense is read while the lock is still held, so no
    // other command runs in between.
    if (hr < 0)
        ThrowSense(device, *this, size);
    return hr;
}

int CSTIIF::Write(CCDB& cdb, const void* data, int size)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    CStiDevice* device = RequireDevice();
    HRESULT hr = device->Write(cdb.GetData(), int(cdb.GetSize()), data, size);
    if (hr < 0)
        ThrowSense(device, *this, size);
    return hr;
}

int CSTIIF::ExecuteNoData(CCDB& cdb)
{
    std::lock_guard<std::recursive_mutex> lock(m_commandLock);
    CStiDevice* device = RequireDevice();
    HRESULT hr = device->ExecuteNoData(cdb.GetData(), int(cdb.GetSize()));
    // A command with no data phase reports a size of 0 if it is refused for length.
    if (hr < 0)
        ThrowSense(device, *this, 0);
    return hr;
}
