// The one interface through which a command block and its data travel to the scanner. Each transport
// serialises its own commands; a failing command is thrown as a CCmdError pointer, owned by the catcher.
#pragma once

#include <memory>

#include "CArrayT.h"
#include "CCDB.h"
#include "CString.h"
#include "WinTypes.h"

class CCmdError;

class CCommandObject
{
public:
    CCommandObject();
    CCommandObject(const CCommandObject&) = delete;
    CCommandObject& operator=(const CCommandObject&) = delete;
    virtual ~CCommandObject();

    // The index-th configured name; NULL or "" past the end of the list.
    virtual const char* GetDeviceName(int index) = 0;
    virtual BOOL OpenDevice() = 0;
    virtual void CloseDevice() = 0;
    virtual int ReadArray(CCDB& cdb, CByteArray& data);
    virtual int Read(CCDB& cdb, void* data, int size) = 0;
    virtual int WriteArray(CCDB& cdb, CByteArray& data);
    virtual int Write(CCDB& cdb, const void* data, int size) = 0;
    virtual int ExecuteNoData(CCDB& cdb) = 0;
    virtual void Reconnect() = 0;
    virtual DWORD GetDeviceValue();
    virtual BOOL IsDevicePresent();

    // Replaces the stored name with a copy (NULL: no name); FALSE when the copy cannot be made.
    BOOL SetDeviceName(LPCSTR name);
    // The name under which the open device was found; NULL when none is stored.
    LPCSTR GetOpenedDeviceName() const { return m_deviceName.get(); }

    // The largest data length that one command carries to the open device, as its transport
    // learned it at the open (0: no limit known, every command goes whole), and the node's name.
    DWORD GetMaxTransfer() const { return m_maxTransfer; }
    void SetTransferLimit(DWORD bytes, LPCSTR node);
    // The error of a command of `length` bytes that is longer than the device takes in one command:
    // it names the node, its limit and how to raise it. Owned by the caller.
    CCmdError* NewTransferLimitError(DWORD length) const;

private:
    std::unique_ptr<char[]> m_deviceName;
    DWORD m_maxTransfer = 0;
    CString m_transferNode;
};
