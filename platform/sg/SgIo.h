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
    Gone,     // the unit left the bus
    TooLong   // more data than the node carries in one command: refused before it reached the unit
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

// The largest data length of one SG_IO on a node: the smaller of what it answered to BLKSECTGET
// (bytes) and SG_GET_SG_TABLESIZE (segments) times the page size, each only when it answered; 0
// when neither did (no limit known). For tests, SXH_SG_MAX_TRANSFER (bytes, passed here as cap)
// lowers it as a smaller host driver would, and never raises it.
DWORD SgTransferLimit(int sectorBytes, int segments, long pageSize, const char* cap);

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
    // Reads the node's transfer limit.
    bool Open(const std::string& node, int* error);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The limit read at the last open (0: none known); a longer command is TooLong without SG_IO.
    DWORD MaxTransfer() const { return m_maxTransfer; }

    // One SG_IO; sense (at most senseLength bytes) is filled on CHECK CONDITION and its length
    // stored in *senseWritten. timeoutMs is real time.
    SgMapped Execute(const BYTE* cdb, int cdbLength, SgDir dir, BYTE* data, DWORD length, DWORD timeoutMs,
                     BYTE* sense, DWORD senseLength, DWORD* senseWritten) const;

private:
    int m_fd = -1;
    DWORD m_maxTransfer = 0;
};
