// What a provider puts on the Still Image stand-in's device list: one device that answers command
// blocks. The stand-in plays the scanner's driver (escape layouts, lock, state values) over it.
#pragma once

#include <memory>
#include <string>

#include "WinTypes.h"

class StiDevicePort
{
public:
    enum class Status
    {
        Good,
        Check,    // CHECK CONDITION: the device keeps its sense for REQUEST SENSE
        Gone,     // not on the bus
        TimedOut, // no answer within the time-out
        Failed    // no status (a transport failure, or held by another host)
    };

    virtual ~StiDevicePort() = default;

    virtual std::string LocalName() const = 0;    // UTF-8
    virtual std::string InternalName() const = 0; // unique on the list
    // The interface path that arrival and removal events carry.
    virtual std::string DevicePath() const = 0;
    virtual bool IsPresent() const = 0;
    // The device's own exclusive hold across processes, taken with the lock and given back with
    // it; false while another process holds the device.
    virtual bool Acquire() { return true; }
    virtual void Release() {}
    // The largest data length of one command (0: no limit known) and the node the commands go
    // through, for escape 0x8004 (Sti.h). A longer command answers Check and keeps the length sense
    // for the REQUEST SENSE that follows.
    virtual DWORD TransferLimit() { return 0; }
    virtual std::string NodeName() const { return std::string(); }
    // direction: STICDB_DIR_NONE, _IN or _OUT; *moved: the bytes read into data.
    virtual Status Execute(const BYTE* cdb, int cdbLength, DWORD direction, BYTE* data, DWORD length,
                           DWORD* moved) = 0;

    // Escapes 2/3, 0x8001/0x8000 and 0x8003.
    virtual DWORD GetState() { return m_state; }
    virtual void SetState(DWORD state) { m_state = state; }
    virtual DWORD GetVendorValue() { return m_vendor; }
    virtual void SetVendorValue(DWORD value) { m_vendor = value; }
    virtual void GetVendorBlock(BYTE* out64);

private:
    DWORD m_state = 1; // online
    DWORD m_vendor = 0;
};

// The ports on the list, in the order they were added (the sim adds and removes them).
void StiAddDevicePort(std::shared_ptr<StiDevicePort> port);
void StiRemoveDevicePort(const std::shared_ptr<StiDevicePort>& port);

// Makes "sti.dll" and the device-notification exports of "user32.dll" built-in modules.
void StiRegisterModules();
// Each hook is called once, before the first device list, so a provider can appear on demand.
void StiAddStartupHook(void (*hook)());

// Tests: escapes seen by the stand-in, and the in/out sizes of the last escape 1.
struct StiEscapeTrace
{
    DWORD code = 0;
    DWORD inSize = 0;
    DWORD outSize = 0;
    bool direct = false;
};
StiEscapeTrace StiLastCdbEscape();
