// One command block through the SCSI generic driver (SG_IO), and what its answer means.
#pragma once

#include <string>

#include "WinTypes.h"

enum class SgOutcome
{
    Good,
    Check,    // CHECK CONDITION, the sense taken with it (auto sense)
    Busy,     // BUSY, RESERVATION CONFLICT or TASK SET FULL: another host holds the unit
    NoAnswer, // the command got no status (a host or transport failure)
    TimedOut, // the caller's time-out passed
    Gone      // the unit left the bus
};

enum class SgDir
{
    None,
    In,
    Out
};

// What SG_IO left: the ioctl's result and errno, then the header's fields.
struct SgAnswer
{
    int ioctlResult = 0;
    int error = 0;
    unsigned status = 0;       // the SCSI status byte
    unsigned hostStatus = 0;   // DID_*
    unsigned driverStatus = 0; // DRIVER_*, the low nibble
    int resid = 0;
    unsigned senseWritten = 0;
};

struct SgMapped
{
    SgOutcome outcome = SgOutcome::NoAnswer;
    DWORD moved = 0; // bytes read into the buffer (data in only)
};

SgMapped SgMapAnswer(const SgAnswer& answer, SgDir dir, DWORD length);

// The text for a node that this user may not open: the node, and the fix.
std::string SgAccessDeniedMessage(const std::string& node);

// An sg node opened for exclusive use: a second opener (this or another process) is refused with
// EBUSY at once rather than made to wait; closing hands the unit on.
class SgHandle
{
public:
    SgHandle() = default;
    SgHandle(const SgHandle&) = delete;
    SgHandle& operator=(const SgHandle&) = delete;
    ~SgHandle() { Close(); }

    // false with errno's value in *error (EBUSY: held elsewhere; EACCES/EPERM: not this user's).
    bool Open(const std::string& node, int* error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // One SG_IO; sense (at most senseLength bytes) is filled on CHECK CONDITION and its length
    // stored in *senseWritten. timeoutMs is real time.
    SgMapped Execute(const BYTE* cdb, int cdbLength, SgDir dir, BYTE* data, DWORD length, DWORD timeoutMs,
                     BYTE* sense, DWORD senseLength, DWORD* senseWritten) const;

private:
    int m_fd = -1;
};
