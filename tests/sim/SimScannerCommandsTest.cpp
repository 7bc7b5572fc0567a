// The simulated unit refuses malformed scan, status and vendor blocks with the sense a real unit
// gives, and keeps what the well-formed ones set.
#include <gtest/gtest.h>

#include <vector>

#include "SimDevice.h"
#include "SimPaperPath.h"
#include "SimScanState.h"
#include "SimStatusState.h"
#include "SimVendorState.h"

namespace
{
// One command and the outcome it should get. ascAscq packs the expected ASC in its high byte and
// ASCQ in its low byte, so 0x2C01 expects ASC 0x2C and ASCQ 0x01. key defaults to 5, and only the
// last entry in the table overrides it, with 3.
struct Block
{
    const char* name;
    // The command bytes are sent as they stand, and their count is the CDB length passed to
    // Execute.
    std::vector<BYTE> cdb;
    SimDir dir;
    std::vector<BYTE> data; // out data, or the size of the in buffer
    WORD ascAscq;           // 0: GOOD expected
    BYTE key = 5;
};

// Gives a zeroed buffer of n bytes with the listed offsets set, so Bytes(8, {{2, 1}}) is eight
// zeros except byte 2, which is 1. Every index must be below n.
std::vector<BYTE> Bytes(size_t n, std::initializer_list<std::pair<size_t, BYTE>> set = {})
{
    std::vector<BYTE> b(n);
    for (auto [i, v] : set)
        b[i] = v;
    return b;
}

// An empty data vector goes to Execute as a null buffer of length 0. For In blocks the device
// fills b.data in place, which is why b is passed by non-const reference; the diagnostic test
// reads diag.data after the call.
SimResult Send(SimDevice& dev, Block& b)
{
    return dev.Execute(b.cdb.data(), int(b.cdb.size()), b.dir, b.data.empty() ? nullptr : b.data.data(),
                       DWORD(b.data.size()));
}

TEST(SimScannerCommandsTest, MalformedBlocksGetTheirSense)
{
    // This 52-byte window is accepted as it is. Each variant below changes one field, so each
    // rejection traces to that field alone: byte 8 sets the id, and zeroing bytes 10 and 11 gives
    // resolution 0.
    const std::vector<BYTE> window = Bytes(52, {{7, 0x2C}, {10, 1}, {11, 0x2C}, {12, 1}, {13, 0x2C}});
    std::vector<BYTE> window2 = window;
    window2[8] = 2;
    std::vector<BYTE> noRes = window;
    noRes[11] = noRes[10] = 0;

    // The first SET WINDOW is the only entry expected to succeed. All entries run in order on one
    // device.
    std::vector<Block> blocks = {
        {"SET WINDOW", {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, SimDir::Out, window, 0},
        {"SET WINDOW id 2", {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, SimDir::Out, window2, 0x2C01},
        {"SET WINDOW resolution 0", {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, SimDir::Out, noRes, 0x2600},
        {"SET WINDOW short data", {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, SimDir::Out, Bytes(40), 0x1A00},
        {"MODE SELECT other page", {0x15, 0x10, 0, 0, 12, 0}, SimDir::Out, Bytes(12, {{4, 0x02}, {5, 6}}), 0x2600},
        {"DEFINE SCAN MODE unknown page", {0xD6, 0x10, 0, 0, 20, 0}, SimDir::Out, Bytes(20, {{4, 0x33}, {5, 14}}),
         0x2600},
        {"DEFINE SCAN MODE bad length", {0xD6, 0x10, 0, 0, 20, 0}, SimDir::Out, Bytes(20, {{4, 0x32}, {5, 20}}),
         0x2600},
        {"GET SCAN MODE unknown page", {0xD5, 0x10, 0x31, 0, 20, 0}, SimDir::In, Bytes(20), 0x2400},
        {"READ image without SCAN", {0x28, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, SimDir::In, Bytes(4096), 0x2C00},
        {"SET ADJUST wrong qualifier", {0xE1, 0, 0, 0, 0, 2, 0, 0, 40, 0}, SimDir::Out, Bytes(40), 0x2400},
        {"pair command wrong data", {0xE2, 0, 0, 0, 0, 0, 0, 0, 2, 0}, SimDir::Out, Bytes(2), 0x2600},
        {"E9 other code", {0xE9, 0, 0, 0, 0, 5, 0, 0, 4, 0}, SimDir::Out, Bytes(4), 0x2400},
        {"power lamp value 1", {0x2A, 0, 0x84, 0, 0, 0, 0, 0, 8, 0}, SimDir::Out, Bytes(8, {{2, 1}}), 0x2600},
        {"service page qualifier 2", {0x28, 0, 0x8C, 0, 0, 2, 0, 0, 0x80, 0}, SimDir::In, Bytes(128), 0x2400},
        {"unknown vendor sub-code", {0xFF, 0, 0x99, 0, 0, 0, 0, 0, 1, 0}, SimDir::In, Bytes(1), 0x2400},
        {"motor with 5 bytes", {0xFF, 0, 0x5E, 0, 0, 0, 0, 0, 5, 0}, SimDir::Out, Bytes(5), 0x2400},
        {"jog with a bad start byte", {0xFF, 0, 0x5E, 0, 0, 0, 0, 0, 8, 0}, SimDir::Out, Bytes(8, {{0, 0x13}}),
         0x2600},
        {"regist qualifier 2", {0xFF, 0, 0x47, 0, 0, 2, 0, 0, 4, 0}, SimDir::In, Bytes(4), 0x2400},
        {"DFD light unknown function", {0xFF, 0, 0x80, 0, 0, 0x52, 0, 0, 1, 0}, SimDir::In, Bytes(1), 0x2400},
        {"A/D values with 8 bytes", {0xFF, 0, 0x55, 0, 0, 0, 0, 0, 8, 0}, SimDir::In, Bytes(8), 0x2400},
        {"light block written as read", {0xFF, 0, 0x1F, 0, 0, 0, 0, 0, 0xB0, 0}, SimDir::In, Bytes(176), 0x2400},
        {"unknown opcode", {0xF7, 0, 0, 0, 0, 0}, SimDir::None, {}, 0x2000},
        {"no paper to load", {0x31, 1, 0, 0, 0, 0, 0, 0, 0, 0}, SimDir::None, {}, 0x3A00, 3},
    };
    SimDevice dev;
    for (Block& b : blocks)
    {
        SCOPED_TRACE(b.name);
        SimResult r = Send(dev, b);
        // A zero ascAscq means GOOD is expected, and no sense is looked at.
        if (b.ascAscq == 0)
        {
            EXPECT_EQ(SimStatus::Good, r.status);
            continue;
        }
        // An ASSERT failure returns from the whole test body, so the remaining entries go
        // unchecked after the first wrong status.
        ASSERT_EQ(SimStatus::Check, r.status);
        // The CHECK must leave a sense behind. Its fields are compared with the packed value, so
        // 0x3A00 expects ASC 0x3A and ASCQ 0x00.
        std::optional<SimSense> sense = dev.TakePendingSense();
        ASSERT_TRUE(sense.has_value());
        EXPECT_EQ(b.key, sense->key);
        EXPECT_EQ(b.ascAscq >> 8, sense->asc);
        EXPECT_EQ(b.ascAscq & 0xFF, sense->ascq);
    }
}

// In boot mode, the vendor motor command is refused with ASC 0x20 while the status read still
// succeeds. The 0xC7 command then leaves boot mode, and the status state counts one restart.
TEST(SimScannerCommandsTest, BootProgramServesOnlyItsCommands)
{
    SimDevice dev;
    dev.SetBootMode(true);
    Block motor = {"main motor", {0xFF, 0, 0x50, 0, 0, 0, 0, 0, 3, 0}, SimDir::Out, Bytes(3), 0x2000};
    EXPECT_EQ(SimStatus::Check, Send(dev, motor).status);
    EXPECT_EQ(0x20, dev.TakePendingSense()->asc);
    Block events = {"events", {0x28, 0, 0x84, 0, 0, 0, 0, 0, 8, 0}, SimDir::In, Bytes(8), 0};
    EXPECT_EQ(SimStatus::Good, Send(dev, events).status);
    SimStatusOf(dev).restartAbsentMs = 0;
    Block reselect = {"reselect", {0xFF, 0, 0xC7, 0, 0, 0, 0, 0, 0, 0}, SimDir::None, {}, 0};
    EXPECT_EQ(SimStatus::Good, Send(dev, reselect).status);
    EXPECT_FALSE(dev.InBootMode());
    EXPECT_EQ(1, SimStatusOf(dev).restarts);
    dev.ReturnToBus();
}

// Bytes 0 and 2 of the injected error match the pick command's opcode and sub-code. That pick gets
// key 4, ASC 0x80, ASCQ 0x04, and 0xE30 then reads back big-endian in bytes 6 and 7 of the 8-byte
// diagnostic answer.
TEST(SimScannerCommandsTest, HardwareErrorLeavesItsDiagnosticCode)
{
    SimDevice dev;
    SimInjectHardwareError(dev, 0xFF, 0xE30, 0x5E);
    Block pick = {"pick motor", {0xFF, 0, 0x5E, 0, 0, 0, 0, 0, 3, 0}, SimDir::Out, Bytes(3, {{1, 1}}), 0};
    EXPECT_EQ(SimStatus::Check, Send(dev, pick).status);
    SimSense sense = *dev.TakePendingSense();
    EXPECT_EQ(4, sense.key);
    EXPECT_EQ(0x80, sense.asc);
    EXPECT_EQ(0x04, sense.ascq);
    Block diag = {"diagnostic", {0x1C, 0, 0, 0, 8, 0}, SimDir::In, Bytes(8), 0};
    EXPECT_EQ(SimStatus::Good, Send(dev, diag).status);
    EXPECT_EQ((std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0x0E, 0x30}), diag.data);
    // The next attempt runs: the fault was for one command.
    EXPECT_EQ(SimStatus::Good, Send(dev, pick).status);
    // The vendor state is read directly, which confirms that the second pick actually started the
    // motor.
    EXPECT_TRUE(SimVendorOf(dev).pickMotor.running);
}

TEST(SimScannerCommandsTest, PageDerivedFromTheWindowsAndReadToItsEnd)
{
    SimDevice dev;
    // 300 dpi, 2550 pixels by 4 lines, 8 bits gray, simplex.
    std::vector<BYTE> window = Bytes(52, {{7, 0x2C}, {10, 1}, {11, 0x2C}, {12, 1}, {13, 0x2C}, {24, 0x27},
                                          {25, 0xD8}, {29, 16}, {33, 2}, {34, 8}});
    Block set = {"window", {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, SimDir::Out, window, 0};
    ASSERT_EQ(SimStatus::Good, Send(dev, set).status);
    // SCAN carries one data byte, window id 0. The sheet is added first because a feed scan
    // without paper is refused.
    Block scan = {"scan", {0x1B, 0, 0, 0, 1, 0}, SimDir::Out, {0}, 0};
    SimPaperOf(dev).AddSheets(SimSheet::White());
    ASSERT_EQ(SimStatus::Good, Send(dev, scan).status);
    // The whole page is in the stream once SCAN returns: 2550 one-byte pixels a line times 4 lines
    // gives 10200 bytes.
    EXPECT_EQ(2550u * 4, SimScanOf(dev).stream.Size());

    // CDB bytes 7 and 8 ask for 0x2800, which is 10240 bytes and 40 more than the page holds.
    Block read = {"read", {0x28, 0, 0, 0, 0, 0, 0, 0x28, 0, 0}, SimDir::In, Bytes(10240), 0};
    SimResult r = Send(dev, read);
    // The short read ends in CHECK even though all 10200 bytes moved. The sense sets ILI and puts
    // the shortfall, 10240 - 10200 = 40, in info.
    EXPECT_EQ(SimStatus::Check, r.status);
    EXPECT_EQ(2550u * 4, r.moved);
    SimSense sense = *dev.TakePendingSense();
    EXPECT_TRUE(sense.ili);
    EXPECT_EQ(10240u - 2550 * 4, sense.info);
    EXPECT_EQ(SimStatus::Check, Send(dev, read).status); // the page is over
    EXPECT_EQ(0x2C, dev.TakePendingSense()->asc);
}
} // namespace
