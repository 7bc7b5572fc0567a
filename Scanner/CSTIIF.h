// The Still Image transport: finds the scanner by its local name, opens and locks it, and sends every
// command block as escape 1 through the access layer's worker thread.
#pragma once

#include <mutex>

#include "CCommandObject.h"
#include "CLibrary.h"
#include "tagSTIREQUEST.h"

class CStiAccess;
class CStiDevice;

class CSTIIF : public CCommandObject, public CLibrary
{
public:
    enum
    {
        LOCK_TIMEOUT_MS = 60000
    };

    CSTIIF();
    ~CSTIIF() override;

    BOOL OpenDevice() override;
    void CloseDevice() override;
    int Read(CCDB& cdb, void* data, int size) override;
    int Write(CCDB& cdb, const void* data, int size) override;
    int ExecuteNoData(CCDB& cdb) override;
    void Reconnect() override;
    DWORD GetDeviceValue() override;
    BOOL IsDevicePresent() override;

    virtual BOOL AttachAndOpen();
    virtual BOOL AttachStiAccess();
    virtual void ReleaseStiAccess();

    // "STI\" + text matches a local name that begins with text, byte by byte.
    static BOOL MatchName(LPCSTR configured, LPCSTR localName);

    BOOL IsLocked() const { return m_bLocked; }
    BOOL IsOnline() const { return m_bOnline; }

private:
    // The configured name that matches this list entry, or NULL.
    const char* FindName(const STI_DEVICE_INFORMATIONW& info);
    CStiDevice* RequireDevice();

    CStiAccess* m_pAccess = NULL;
    CStiDevice* m_pDevice = NULL;
    BOOL m_bLocked = FALSE;
    BOOL m_bOnline = FALSE;
    // Held across each command with its sense, and across an open or a close: a close waits for
    // the running command, and no command meets a device half opened or already let go.
    std::recursive_mutex m_commandLock;
};
