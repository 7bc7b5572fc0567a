// What each SG_IO answer means to the stand-ins.
#include <gtest/gtest.h>

#include <cerrno>

#include "SgIo.h"

namespace
{
// One row: an SG_IO answer, its direction and requested length, and the outcome and byte count
// SgMapAnswer must give.
struct Case
{
    const char* what;
    SgAnswer answer;
    SgDir dir;
    DWORD length;
    SgOutcome outcome;
    DWORD moved;
};

// An answer from the unit: its SCSI status, residual, driver status and sense bytes written. Every
// other field keeps SgAnswer's default.
SgAnswer Status(unsigned status, int resid = 0, unsigned driver = 0, unsigned sense = 0)
{
    SgAnswer a;
    a.status = status;
    a.resid = resid;
    a.driverStatus = driver;
    a.senseWritten = sense;
    return a;
}
// Only the host adapter status is set.
SgAnswer Host(unsigned host)
{
    SgAnswer a;
    a.hostStatus = host;
    return a;
}
// The ioctl itself failed, so its result is -1 and the error holds errno.
SgAnswer Errno(int error)
{
    SgAnswer a;
    a.ioctlResult = -1;
    a.error = error;
    return a;
}
} // namespace

// Data in moves the length less the residual, never below 0: 1024 - 100 gives 924, and a residual
// of 4096 gives 0. Data out moves nothing. A check condition keeps the full length.
TEST(SgMapAnswer, EachAnswerMeansWhatTheTransportsExpect)
{
    // Statuses follow SCSI: 0x02 is CHECK CONDITION, 0x04 CONDITION MET, 0x08 BUSY, 0x18
    // RESERVATION CONFLICT and 0x28 TASK SET FULL. Driver 0x08 says sense came back, and driver
    // 0x06 is a timeout. EINVAL means too long only when data was asked for.
    const Case cases[] = {
        {"good read, all of it", Status(0x00), SgDir::In, 36, SgOutcome::Good, 36},
        {"short data in counts the bytes moved", Status(0x00, 100), SgDir::In, 1024, SgOutcome::Good, 924},
        {"a residual beyond the length moves nothing", Status(0x00, 4096), SgDir::In, 1024, SgOutcome::Good,
         0},
        {"data out reports nothing read", Status(0x00), SgDir::Out, 512, SgOutcome::Good, 0},
        {"condition met is good", Status(0x04), SgDir::None, 0, SgOutcome::Good, 0},
        {"check condition with auto sense", Status(0x02, 0, 0x08, 18), SgDir::In, 64, SgOutcome::Check, 64},
        // The unit's own status: the transport asks the unit for the sense that did not come with it.
        {"check condition whose sense never came", Status(0x02, 0, 0x08, 0), SgDir::In, 64, SgOutcome::Check,
         64},
        {"busy", Status(0x08), SgDir::None, 0, SgOutcome::Busy, 0},
        {"reservation conflict: held by another host", Status(0x18), SgDir::None, 0, SgOutcome::Busy, 0},
        {"task set full", Status(0x28), SgDir::None, 0, SgOutcome::Busy, 0},
        {"unknown status with sense is a check", Status(0x40, 0, 0x08, 18), SgDir::None, 0, SgOutcome::Check,
         0},
        {"unknown status without sense: no answer", Status(0x40), SgDir::None, 0, SgOutcome::NoAnswer, 0},
        // The driver's word that sense came back counts only with the bytes: without them an unknown
        // status is no check condition of the unit.
        {"unknown status, driver sense but no sense bytes: no answer", Status(0x40, 0, 0x08, 0), SgDir::None,
         0, SgOutcome::NoAnswer, 0},
        {"DID_NO_CONNECT: gone", Host(0x01), SgDir::None, 0, SgOutcome::Gone, 0},
        {"DID_BAD_TARGET: gone", Host(0x04), SgDir::None, 0, SgOutcome::Gone, 0},
        {"DID_BUS_BUSY", Host(0x02), SgDir::None, 0, SgOutcome::Busy, 0},
        {"DID_TIME_OUT", Host(0x03), SgDir::In, 512, SgOutcome::TimedOut, 0},
        {"DRIVER_TIMEOUT", Status(0x00, 0, 0x06), SgDir::In, 512, SgOutcome::TimedOut, 0},
        {"DID_ERROR: no answer, not success", Host(0x07), SgDir::In, 512, SgOutcome::NoAnswer, 0},
        {"DID_RESET: no answer", Host(0x08), SgDir::None, 0, SgOutcome::NoAnswer, 0},
        {"ENODEV: the unit left", Errno(ENODEV), SgDir::None, 0, SgOutcome::Gone, 0},
        {"ENXIO: the unit left", Errno(ENXIO), SgDir::None, 0, SgOutcome::Gone, 0},
        {"EBUSY", Errno(EBUSY), SgDir::None, 0, SgOutcome::Busy, 0},
        {"EIO: no answer", Errno(EIO), SgDir::None, 0, SgOutcome::NoAnswer, 0},
        {"EINVAL for data: longer than the node carries", Errno(EINVAL), SgDir::In, 1049088,
         SgOutcome::TooLong, 0},
        {"EINVAL for data out too", Errno(EINVAL), SgDir::Out, 1049088, SgOutcome::TooLong, 0},
        {"EINVAL without data: no answer", Errno(EINVAL), SgDir::None, 0, SgOutcome::NoAnswer, 0},
    };
    for (const Case& c : cases)
    {
        SgMapped m = SgMapAnswer(c.answer, c.dir, c.length);
        // Cast to int so a failure prints a number even where the enum has no printer.
        EXPECT_EQ(int(m.outcome), int(c.outcome)) << c.what;
        EXPECT_EQ(m.moved, c.moved) << c.what;
    }
}

// The limit is the smaller of sectorBytes and segments times page, each counted only when
// positive. For example, 256 × 4096 = 1048576 beats 1310720, while 2048 × 4096 loses to 122880.
// Zero means no limit known.
TEST(SgTransferLimit, TheSmallerOfSectorsAndSegmentsLoweredButNeverRaisedByTheTestSetting)
{
    const struct
    {
        const char* what;
        int sectorBytes, segments;
        long page;
        // The test setting's text, or null when it is unset. It lowers the limit, or gives one
        // where none was known, only when it parses fully as a positive number within 64 bits.
        const char* cap;
        DWORD limit;
    } cases[] = {
        {"tcm_loop: the segments bind", 1310720, 256, 4096, nullptr, 1048576},
        {"usb-storage at 480 Mb/s: the sectors bind", 122880, 2048, 4096, nullptr, 122880},
        {"uas", 524288, 2048, 4096, nullptr, 524288},
        {"the sectors alone", 524288, 0, 4096, nullptr, 524288},
        {"the segments alone", -1, 256, 4096, nullptr, 1048576},
        {"nothing answered: no limit known", 0, 0, 4096, nullptr, 0},
        {"the setting lowers", 1310720, 256, 4096, "122880", 122880},
        {"the setting cannot raise", 122880, 2048, 4096, "1048576", 122880},
        {"the setting gives a limit where none was known", 0, 0, 4096, "122880", 122880},
        {"a setting of 0 is none", 1310720, 256, 4096, "0", 1048576},
        {"a setting that is not a number is none", 1310720, 256, 4096, "120k", 1048576},
        {"a negative setting is none", 1310720, 256, 4096, "-5", 1048576},
        {"an empty setting is none", 1310720, 256, 4096, "", 1048576},
        {"a setting past 64 bits is none", 1310720, 256, 4096, "99999999999999999999999", 1048576},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SgTransferLimit(c.sectorBytes, c.segments, c.page, c.cap), c.limit) << c.what;
}

// The message must name the node, the udev rules file and the scanner group, so that a user can
// grant access.
TEST(SgAccessDeniedMessage, NamesTheNodeTheRuleAndTheGroup)
{
    std::string text = SgAccessDeniedMessage("/dev/sg4");
    EXPECT_NE(text.find("/dev/sg4"), std::string::npos);
    EXPECT_NE(text.find("res/udev/60-sxh480.rules"), std::string::npos);
    EXPECT_NE(text.find("\"scanner\""), std::string::npos);
}
