/*
 * Runs one command block through the sg driver and turns the raw answer into an SgOutcome.
 * SgHandle::Open takes the node exclusively and stores its data limit from SgTransferLimit.
 * Execute fills an sg_io_hdr_t, refuses commands over that limit before any ioctl, and hands the
 * header's fields as an SgAnswer to SgMapAnswer. SgMapAnswer checks the ioctl error, then the host
 * status, then the driver time-out, then the SCSI status, in that order. Sense is copied out only
 * when the mapping yields Check.
 */
#include "SgIo.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
// Host statuses of the mid-layer (not exported to user space by name).
constexpr unsigned kDidOk = 0x00;
constexpr unsigned kDidNoConnect = 0x01;
constexpr unsigned kDidBusBusy = 0x02;
constexpr unsigned kDidTimeOut = 0x03;
constexpr unsigned kDidBadTarget = 0x04;
constexpr unsigned kDidTransportDisrupted = 0x0E;
constexpr unsigned kDidTransportFailfast = 0x0F;
constexpr unsigned kDriverTimeout = 0x06;
constexpr unsigned kDriverSense = 0x08;

constexpr unsigned kStatusGood = 0x00;
constexpr unsigned kStatusCheck = 0x02;
constexpr unsigned kStatusConditionMet = 0x04;
constexpr unsigned kStatusBusy = 0x08;
constexpr unsigned kStatusReservationConflict = 0x18;
constexpr unsigned kStatusTaskSetFull = 0x28;
} // namespace

SgMapped SgMapAnswer(const SgAnswer& a, SgDir dir, DWORD length)
{
    // When the ioctl fails, the header holds no answer and the errno alone decides; EINVAL without
    // data counts as NoAnswer, not TooLong.
    SgMapped m;
    if (a.ioctlResult < 0)
    {
        // EINVAL for a command with data: the host driver's queue does not take that much at once.
        m.outcome = a.error == ENODEV || a.error == ENXIO               ? SgOutcome::Gone
                    : a.error == EBUSY                                  ? SgOutcome::Busy
                    : a.error == EINVAL && dir != SgDir::None && length ? SgOutcome::TooLong
                                                                        : SgOutcome::NoAnswer;
        return m;
    }
    // Any host status but OK ends the mapping here, whatever the status byte holds.
    switch (a.hostStatus)
    {
    case kDidOk:
        break;
    case kDidNoConnect:
    case kDidBadTarget:
    case kDidTransportFailfast:
        m.outcome = SgOutcome::Gone;
        return m;
    case kDidBusBusy:
        m.outcome = SgOutcome::Busy;
        return m;
    case kDidTimeOut:
        m.outcome = SgOutcome::TimedOut;
        return m;
    case kDidTransportDisrupted:
    default:
        m.outcome = SgOutcome::NoAnswer;
        return m;
    }
    // Only the low four bits carry the driver status, so a value such as 0x16 still counts as a
    // time-out.
    if ((a.driverStatus & 0x0F) == kDriverTimeout)
    {
        m.outcome = SgOutcome::TimedOut;
        return m;
    }
    // Clearing bit 0 makes an odd status byte compare as its even neighbour: 0x03 maps like CHECK
    // (0x02).
    switch (a.status & 0xFE)
    {
    case kStatusGood:
    case kStatusConditionMet:
        // A status of GOOD with sense is a deferred report of the unit: the command itself ran.
        m.outcome = SgOutcome::Good;
        break;
    case kStatusCheck:
        m.outcome = SgOutcome::Check;
        break;
    case kStatusBusy:
    case kStatusReservationConflict:
    case kStatusTaskSetFull:
        m.outcome = SgOutcome::Busy;
        return m;
    default:
        // An unknown status still counts as Check when the driver flagged sense and some sense was
        // written, so the caller gets that sense; otherwise it is NoAnswer.
        m.outcome = (a.driverStatus & 0x0F) == kDriverSense && a.senseWritten ? SgOutcome::Check
                                                                              : SgOutcome::NoAnswer;
        return m;
    }
    if (dir == SgDir::In)
    {
        // The residual may exceed the length after a transport error; never report more than moved.
        long long moved = (long long)length - (a.resid > 0 ? a.resid : 0);
        // E.g. length 4096 with resid 1024 gives 3072; a resid of 5000 gives -904, which is stored
        // as 0.
        m.moved = DWORD(moved < 0 ? 0 : moved);
    }
    return m;
}

DWORD SgTransferLimit(int sectorBytes, int segments, long pageSize, const char* cap)
{
    // Each known bound can only lower the limit, and 0 means none yet, so the smallest nonzero
    // bound wins. E.g. no sector answer and 128 segments of 4096 bytes give 524288; a cap of
    // "65536" lowers that to 65536, while a cap of "1000000" leaves 524288.
    unsigned long long limit = 0;
    auto lower = [&limit](unsigned long long bytes)
    {
        if (bytes && (!limit || bytes < limit))
            limit = bytes;
    };
    if (sectorBytes > 0)
        lower((unsigned long long)sectorBytes);
    if (segments > 0 && pageSize > 0)
        lower((unsigned long long)segments * (unsigned long long)pageSize);
    // Only a string that starts with 1 to 9 and holds digits alone counts: "0", "-1", " 5", "5k"
    // and values that strtoull reports as out of range are ignored.
    if (cap && *cap >= '1' && *cap <= '9')
    {
        char* end = nullptr;
        errno = 0;
        unsigned long long bytes = std::strtoull(cap, &end, 10);
        if (errno == 0 && *end == 0)
            lower(bytes);
    }
    return DWORD(limit > 0xFFFFFFFFull ? 0xFFFFFFFFull : limit);
}

std::string SgAccessDeniedMessage(const std::string& node)
{
    return "The scanner at " + node +
           " may not be opened by this user (permission denied). Install the rule res/udev/60-sxh480.rules "
           "into /etc/udev/rules.d/, join the group \"scanner\" (sudo usermod -aG scanner $USER), log in "
           "again and plug the scanner in anew.";
}

bool SgHandle::Open(const std::string& node, int* error)
{
    // Closing first drops any node held from an earlier open, so a failed reopen leaves the handle
    // closed.
    Close();
    // Non-blocking only for the open: a held node answers EBUSY instead of waiting for its holder.
    m_fd = ::open(node.c_str(), O_RDWR | O_EXCL | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
    {
        if (error)
            *error = errno;
        return false;
    }
    int version = 0;
    // A node that does not answer the version query, or answers below 30000, is reported as ENOTTY
    // and closed.
    if (::ioctl(m_fd, SG_GET_VERSION_NUM, &version) < 0 || version < 30000)
    {
        if (error)
            *error = ENOTTY;
        Close();
        return false;
    }
    int sectorBytes = 0, segments = 0;
    if (::ioctl(m_fd, BLKSECTGET, &sectorBytes) < 0)
        sectorBytes = 0;
    if (::ioctl(m_fd, SG_GET_SG_TABLESIZE, &segments) < 0)
        segments = 0;
    m_maxTransfer =
        SgTransferLimit(sectorBytes, segments, ::sysconf(_SC_PAGESIZE), std::getenv("SXH_SG_MAX_TRANSFER"));
    return true;
}

void SgHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

SgMapped SgHandle::Execute(const BYTE* cdb, int cdbLength, SgDir dir, BYTE* data, DWORD length,
                           DWORD timeoutMs, BYTE* sense, DWORD senseLength, DWORD* senseWritten) const
{
    if (senseWritten)
        *senseWritten = 0;
    // With no buffer or no length the command is sent without data, so the header never pairs a
    // direction with a null or empty buffer.
    if (length == 0 || !data)
        dir = SgDir::None;
    BYTE cdbCopy[16] = {};
    std::memcpy(cdbCopy, cdb, size_t(cdbLength > 16 ? 16 : cdbLength));
    // Sense lands here first and is copied to the caller only on Check, so the caller's buffer is
    // left alone on every other outcome.
    BYTE senseBuffer[64] = {};
    sg_io_hdr_t h;
    std::memset(&h, 0, sizeof h);
    h.interface_id = 'S';
    h.cmdp = cdbCopy;
    h.cmd_len = (unsigned char)(cdbLength > 16 ? 16 : cdbLength);
    h.dxfer_direction = dir == SgDir::In    ? SG_DXFER_FROM_DEV
                        : dir == SgDir::Out ? SG_DXFER_TO_DEV
                                            : SG_DXFER_NONE;
    h.dxferp = dir == SgDir::None ? nullptr : data;
    h.dxfer_len = dir == SgDir::None ? 0 : length;
    h.sbp = senseBuffer;
    h.mx_sb_len = sizeof senseBuffer;
    // 0 would be the driver's own default: the caller's limit is never lifted that way.
    h.timeout = timeoutMs == 0 ? 1 : timeoutMs > UINT_MAX / 2 ? UINT_MAX / 2 : timeoutMs;
    SgAnswer a;
    if (m_fd < 0)
    {
        a.ioctlResult = -1;
        a.error = EBADF;
    }
    else if (dir != SgDir::None && m_maxTransfer && length > m_maxTransfer)
    {
        // As the kernel refuses it; a lowered limit is then kept even where the kernel would take more.
        a.ioctlResult = -1;
        a.error = EINVAL;
    }
    else
    {
        a.ioctlResult = ::ioctl(m_fd, SG_IO, &h);
        a.error = a.ioctlResult < 0 ? errno : 0;
    }
    a.status = h.status;
    a.hostStatus = h.host_status;
    a.driverStatus = h.driver_status;
    a.resid = h.resid;
    a.senseWritten = h.sb_len_wr;
    SgMapped m = SgMapAnswer(a, dir, h.dxfer_len);
    if (m.outcome == SgOutcome::Check && sense && senseLength)
    {
        // E.g. 18 bytes written and a 32-byte caller buffer: 18 bytes are copied and the other 14
        // stay zero.
        DWORD n = a.senseWritten < senseLength ? a.senseWritten : senseLength;
        std::memset(sense, 0, senseLength);
        std::memcpy(sense, senseBuffer, n);
        if (senseWritten)
            *senseWritten = n;
    }
    return m;
}
