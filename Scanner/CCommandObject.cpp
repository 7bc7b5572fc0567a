#include "CCommandObject.h"

#include <cstring>
#include <new>

CCommandObject::CCommandObject() = default;

CCommandObject::~CCommandObject() = default;

int CCommandObject::ReadArray(CCDB& cdb, CByteArray& data)
{
    return Read(cdb, data.GetData(), int(data.GetSize()));
}

int CCommandObject::WriteArray(CCDB& cdb, CByteArray& data)
{
    return Write(cdb, data.GetData(), int(data.GetSize()));
}

DWORD CCommandObject::GetDeviceValue()
{
    return 0;
}

BOOL CCommandObject::IsDevicePresent()
{
    return FALSE;
}

BOOL CCommandObject::SetDeviceName(LPCSTR name)
{
    m_deviceName.reset();
    if (!name)
        return TRUE;
    size_t n = std::strlen(name) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n]);
    if (!copy)
        return FALSE;
    std::memcpy(copy.get(), name, n);
    m_deviceName = std::move(copy);
    return TRUE;
}
