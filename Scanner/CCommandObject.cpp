/*
 * Gives the transport interface its shared parts: array wrappers over Read and Write, default
 * answers for device value and presence, a stored copy of the device name, and the per-device
 * transfer limit together with the error text that explains it.
 */
#include "CCommandObject.h"

#include <cstring>
#include <new>

#include "CCmdError.h"
#include "LocText.h"

CCommandObject::CCommandObject() = default;

CCommandObject::~CCommandObject() = default;

int CCommandObject::ReadArray(CCDB& cdb, CByteArray& data)
{
    // The whole array goes in one command, its size narrowed to int.
    return Read(cdb, data.GetData(), int(data.GetSize()));
}

int CCommandObject::WriteArray(CCDB& cdb, CByteArray& data)
{
    return Write(cdb, data.GetData(), int(data.GetSize()));
}

DWORD CCommandObject::GetDeviceValue()
{
    // Default for transports that report no value.
    return 0;
}

BOOL CCommandObject::IsDevicePresent()
{
    return FALSE;
}

BOOL CCommandObject::SetDeviceName(LPCSTR name)
{
    // The old name is freed first, so a failed copy leaves no name rather than the old one.
    m_deviceName.reset();
    if (!name)
        return TRUE;
    // The length counts the terminating zero, which is copied too.
    size_t n = std::strlen(name) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n]);
    if (!copy)
        return FALSE;
    std::memcpy(copy.get(), name, n);
    m_deviceName = std::move(copy);
    return TRUE;
}

void CCommandObject::SetTransferLimit(DWORD bytes, LPCSTR node)
{
    m_maxTransfer = bytes;
    // A NULL node is stored as an empty string; the error text then prints "?".
    m_transferNode = node ? node : "";
}

CCmdError* CCommandObject::NewTransferLimitError(DWORD length) const
{
    CString text;
    text.Format(
        LocGetFormat("The scanner at %s takes at most %u bytes in one command; this command needs %u.\n"
                     "On USB 2.0 the kernel's usb-storage driver sets this limit (max_sectors 240). The "
                     "udev rule 60-sxh480.rules raises it to 2048 sectors: install it from res/udev/ "
                     "into /etc/udev/rules.d/ (an installation has it in /lib/udev/rules.d/; see "
                     "\"Real units\" in the README) and plug the scanner in anew."),
        m_transferNode.IsEmpty() ? "?" : LPCSTR(m_transferNode), unsigned(m_maxTransfer), unsigned(length));
    // Allocated with new; the caller owns it and must throw or delete it.
    return new CCmdError(LPCSTR(text));
}
