/*
 * Tests a simulated unit that takes a command block, a data direction and a buffer through
 * Execute, and answers with a status and the number of bytes moved. A Check status leaves a
 * pending sense, which the Sense helper reads with REQUEST SENSE. The tests cover identity data,
 * rejected commands, a handler registered in this file for opcode 0xF5, injected faults, boot
 * mode, the command record, leaving and rejoining the bus under an injected clock, saving state to
 * a file and restoring on disk, and nested install guards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SimBus.h"
#include "SimDevice.h"
#include "SimRegistry.h"
#include "WinModule.h"

namespace
{
// A command group of a test: opcode 0xF5 keeps what is written and reads it back.
struct EchoState
{
    // The last data-out payload of opcode 0xF5; data-in commands return it as stored.
    std::vector<BYTE> bytes;
};
void Echo(SimCommand& cmd)
{
    // The state lives with the device the command runs on, so two SimDevice objects do not share
    // echoed bytes.
    auto& state = cmd.Device().Component<EchoState>();
    if (cmd.Direction() == SimDir::Out)
        state.bytes.assign(cmd.Out(), cmd.Out() + cmd.BufferLength());
    else
        cmd.Return(state.bytes.data(), DWORD(state.bytes.size()));
}
// Registered at namespace scope before any test body runs, so a plain SimDevice in these tests
// answers 0xF5.
const SimRegistrar s_echo(SimTable::Opcode, 0xF5, &Echo);

// Byte 4 is the allocation length: 36 bytes of standard identity data.
const BYTE kInquiry[6] = {0x12, 0, 0, 0, 36, 0};
const BYTE kRequestSense[6] = {0x03, 0, 0, 0, 14, 0};

// Fails the calling test if REQUEST SENSE itself is not Good, then decodes fixed-format sense: key
// from the low nibble of byte 2, the 0x20 bit of byte 2, ASC at byte 12 and ASCQ at byte 13.
SimSense Sense(SimDevice& dev)
{
    BYTE s[14] = {};
    EXPECT_EQ(dev.Execute(kRequestSense, 6, SimDir::In, s, 14).status, SimStatus::Good);
    SimSense out;
    out.key = s[2] & 0x0F;
    out.ili = s[2] & 0x20;
    out.asc = s[12];
    out.ascq = s[13];
    return out;
}

// Compares fixed-width, space-padded identity fields as strings.
std::string Text(const BYTE* p, size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}
} // namespace

TEST(SimDevice, InquiryCarriesTheIdentityAndTheVitalDataPage)
{
    SimDevice dev;
    BYTE std36[40];
    // The 0xEE fill shows whether anything past the 36-byte answer in the 40-byte buffer gets
    // written.
    std::memset(std36, 0xEE, sizeof std36);
    SimResult r = dev.Execute(kInquiry, 6, SimDir::In, std36, sizeof std36);
    ASSERT_EQ(r.status, SimStatus::Good);
    EXPECT_EQ(r.moved, 36u);
    EXPECT_EQ(std36[0], 0x06);
    // Standard identity layout: vendor at bytes 8 to 15, product at 16 to 31 and revision at 32 to
    // 35.
    EXPECT_EQ(Text(std36 + 8, 8), "MORVA   ");
    EXPECT_EQ(Text(std36 + 16, 16), "SX-H480         ");
    EXPECT_EQ(Text(std36 + 32, 4), "1.20");
    EXPECT_EQ(std36[36], 0xEE) << "bytes past the transfer stay as they were";

    // Byte 1 bit 0 asks for page 0xF0, and byte 4 gives 0x1E (30) as the allocation length, so a
    // 64-byte buffer still receives only 30 bytes.
    const BYTE vpd[6] = {0x12, 0x01, 0xF0, 0, 0x1E, 0};
    BYTE page[64] = {};
    r = dev.Execute(vpd, 6, SimDir::In, page, sizeof page);
    ASSERT_EQ(r.status, SimStatus::Good);
    EXPECT_EQ(r.moved, 30u) << "the allocation length limits the transfer";
    EXPECT_EQ(page[1], 0xF0);
    // A big-endian 16-bit field at bytes 5 and 6; the next line reads a big-endian 32-bit field at
    // bytes 20 to 23.
    EXPECT_EQ(page[5] << 8 | page[6], 600);
    EXPECT_EQ(page[20] << 24 | page[21] << 16 | page[22] << 8 | page[23], 5104);
}

TEST(SimDevice, BadCommandsAnswerCheckConditionWithTheirSense)
{
    struct Case
    {
        std::vector<BYTE> cdb;
        BYTE key;
        // The expected ASC in the high byte and the ASCQ in the low byte, so 0x2400 means ASC 0x24
        // and ASCQ 0.
        WORD ascAscq;
    } cases[] = {
        {{0xC0, 0, 0, 0, 0, 0}, 5, 0x2000},                // unknown opcode
        {{0xFF, 0, 0xEE, 0, 0, 0, 0, 0, 0, 0}, 5, 0x2400}, // unknown vendor sub-code
        {{0x28, 0, 0x77, 0, 0, 0, 0, 0, 8, 0}, 5, 0x2400}, // unknown data type
        {{0x12, 0, 0xF0, 0, 36, 0}, 5, 0x2400},            // page without EVPD
        {{0x12, 1, 0x80, 0, 36, 0}, 5, 0x2400},            // unknown vital data page
    };
    for (const Case& c : cases)
    {
        // Each case gets a new device, so no pending sense from an earlier case can leak into the
        // next.
        SimDevice dev;
        BYTE buf[64] = {};
        SimResult r = dev.Execute(c.cdb.data(), int(c.cdb.size()), SimDir::In, buf, 8);
        EXPECT_EQ(r.status, SimStatus::Check) << int(c.cdb[0]);
        SimSense s = Sense(dev);
        EXPECT_EQ(s.key, c.key) << int(c.cdb[0]);
        EXPECT_EQ(WORD(s.asc << 8 | s.ascq), c.ascAscq) << int(c.cdb[0]);
        // The first Sense call consumed the pending sense, so a second one reports key 0.
        EXPECT_EQ(Sense(dev).key, 0) << "REQUEST SENSE takes the pending sense";
    }
}

TEST(SimDevice, RegisteredHandlerServesBothDataPhasesAndChecksTheOutLength)
{
    SimDevice dev;
    // Byte 4 gives a length of 4. That matches the 4-byte data-out, and the 5-byte transfer below
    // is rejected with ASC 0x1A unless lenientDataOut is set.
    const BYTE write[6] = {0xF5, 0, 0, 0, 4, 0};
    BYTE data[4] = {1, 2, 3, 4};
    EXPECT_EQ(dev.Execute(write, 6, SimDir::Out, data, 4).status, SimStatus::Good);
    BYTE back[4] = {};
    EXPECT_EQ(dev.Execute(write, 6, SimDir::In, back, 4).moved, 4u);
    EXPECT_EQ(0, std::memcmp(back, data, 4));

    BYTE five[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(dev.Execute(write, 6, SimDir::Out, five, 5).status, SimStatus::Check);
    SimSense s = Sense(dev);
    EXPECT_EQ(s.key, 5);
    EXPECT_EQ(s.asc, 0x1A);
    dev.Options().lenientDataOut = true;
    EXPECT_EQ(dev.Execute(write, 6, SimDir::Out, five, 5).status, SimStatus::Good);
}

TEST(SimDevice, InjectedFaultsHitTheNamedCommandsOnly)
{
    SimDevice dev;
    // The first fault fails the next two INQUIRY commands with key 3 and ASC/ASCQ 0x3A00. The
    // second fails one 0xFF command, but only when CDB byte 2 is 0x52.
    dev.FailNext(0x12, 2, SimSense::Of(3, 0x3A00));
    dev.FailNext(0xFF, 1, SimSense::Of(4, 0x8004), 0x52);
    BYTE buf[36];
    const BYTE tur[6] = {};
    // The all-zero CDB matches no fault, so it runs normally and consumes no fault count.
    EXPECT_EQ(dev.Execute(tur, 6, SimDir::None, nullptr, 0).status, SimStatus::Good);
    EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Check);
    // The pending sense survives other commands until REQUEST SENSE asks for it.
    EXPECT_EQ(dev.Execute(tur, 6, SimDir::None, nullptr, 0).status, SimStatus::Good);
    EXPECT_EQ(Sense(dev).asc, 0x3A);
    // This is the second and last injected INQUIRY failure; the third INQUIRY succeeds.
    EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Check);
    EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Good);

    const BYTE other[10] = {0xFF, 0, 0x53, 0, 0, 0, 0, 0, 0, 0};
    const BYTE status[10] = {0xFF, 0, 0x52, 0, 0, 0, 0, 0, 0, 0};
    // Sub-code 0x53 gets the ordinary rejection for an unknown sub-code, which is key 5. Sub-code
    // 0x52 below gets the injected key 4.
    dev.Execute(other, 10, SimDir::None, nullptr, 0);
    EXPECT_EQ(Sense(dev).key, 5) << "sub-code 0x53 is not the one the fault names";
    dev.Execute(status, 10, SimDir::None, nullptr, 0);
    EXPECT_EQ(Sense(dev).key, 4);

    // With strictSense set, the sense from the failed INQUIRY is dropped by the TEST UNIT READY,
    // so REQUEST SENSE finds nothing.
    dev.Options().strictSense = true;
    dev.FailNext(0x12, 1, SimSense::Of(3, 0x8000));
    dev.Execute(kInquiry, 6, SimDir::In, buf, 36);
    dev.Execute(tur, 6, SimDir::None, nullptr, 0);
    EXPECT_EQ(Sense(dev).key, 0) << "strict: the next command clears the sense";
}

TEST(SimDevice, BootProgramAnswersOnlyItsOwnCommands)
{
    SimDevice dev;
    // In boot mode the unit reports revision B1.0. It rejects the vital data page with ASC 0x24
    // and the registered 0xF5 handler with ASC 0x20, unless tolerantBoot is set.
    dev.SetBootMode(true);
    BYTE buf[64] = {};
    ASSERT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Good);
    EXPECT_EQ(Text(buf + 32, 4), "B1.0");
    const BYTE vpd[6] = {0x12, 0x01, 0xF0, 0, 0x1E, 0};
    EXPECT_EQ(dev.Execute(vpd, 6, SimDir::In, buf, 30).status, SimStatus::Check);
    EXPECT_EQ(Sense(dev).asc, 0x24);
    const BYTE echo[6] = {0xF5, 0, 0, 0, 4, 0};
    EXPECT_EQ(dev.Execute(echo, 6, SimDir::In, buf, 4).status, SimStatus::Check);
    EXPECT_EQ(Sense(dev).asc, 0x20);
    dev.Options().tolerantBoot = true;
    EXPECT_EQ(dev.Execute(echo, 6, SimDir::In, buf, 4).status, SimStatus::Good);
}

TEST(SimDevice, RecordsKeepTheLastCommandsWithTheirDataOut)
{
    SimDevice dev;
    const BYTE write[6] = {0xF5, 0, 0, 0, 3, 0};
    BYTE data[3] = {7, 8, 9};
    // Five more commands than the record holds, sent with no buffer, push the oldest entries out.
    // The size stays at kRecordCount, and the newest entry is last.
    for (size_t i = 0; i < SimDevice::kRecordCount + 5; ++i)
        dev.Execute(kInquiry, 6, SimDir::In, nullptr, 0);
    dev.Execute(write, 6, SimDir::Out, data, 3);
    std::vector<SimRecord> rec = dev.Records();
    ASSERT_EQ(rec.size(), SimDevice::kRecordCount);
    EXPECT_EQ(rec.back().cdb, std::vector<BYTE>(write, write + 6));
    EXPECT_EQ(rec.back().dir, SimDir::Out);
    // The record keeps its own copy of the bytes written out.
    EXPECT_EQ(rec.back().dataOut, std::vector<BYTE>(data, data + 3));
}

TEST(SimDevice, LeavesTheBusAndComesBackAfterTheDelay)
{
    SimDevice dev;
    // The device reads the time from this lambda. The value is atomic because the return is
    // noticed off the test thread, which is why the test polls with sleeps.
    std::atomic<ULONGLONG> now{1000};
    dev.SetClock([&] { return now.load(); });
    std::atomic<int> arrivals{0}, removals{0};
    dev.AddBusListener([&](bool present) { ++(present ? arrivals : removals); });

    // Leaving at time 1000 with a delay of 2000 means the unit returns at 3000, so it is still
    // absent at 2999.
    dev.LeaveBus(2000);
    EXPECT_FALSE(dev.IsPresent());
    EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, nullptr, 0).status, SimStatus::Absent);
    EXPECT_EQ(removals, 1);
    now = 2999;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(dev.IsPresent());
    now = 3000;
    for (int i = 0; i < 500 && !dev.IsPresent(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(dev.IsPresent());
    for (int i = 0; i < 500 && arrivals == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(arrivals, 1);

    // With no delay the unit stays away, even at a far later clock, until ReturnToBus. That call
    // brings it back and notifies listeners before returning.
    dev.LeaveBus();
    now = 1u << 30;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(dev.IsPresent()) << "INFINITE stays away";
    dev.ReturnToBus();
    EXPECT_TRUE(dev.IsPresent());
    EXPECT_EQ(arrivals, 2);
}

class SimStateFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name holds the random seed and the test name, so concurrent or repeated runs
        // do not share files. It is also cleared before use.
        dir = std::filesystem::temp_directory_path() /
              ("sxh-simstate-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "unit.state").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string path;
};

TEST_F(SimStateFile, StateSurvivesARestartAndIsWrittenWhole)
{
    {
        SimDevice dev(path);
        // The store is changed only under the device's recursive mutex; the block's end destroys
        // the device, which writes the file.
        std::lock_guard<std::recursive_mutex> lock(dev.Mutex());
        dev.Store().SetInt("counter.total", 42);
        // EditBlob returns a reference to a blob of the given size, which is filled in place here.
        dev.Store().EditBlob("service", 4) = {0, 0xFF, 0x10, 7};
    }
    for (auto& e : std::filesystem::directory_iterator(dir))
    {
        if (e.path().filename() != "unit.state.lock") // who holds the unit; it stays
        {
            EXPECT_EQ(e.path().filename(), "unit.state") << "no temporary file is left";
        }
    }
    // A second device on the same path loads the integer and the blob that the first one wrote.
    SimDevice again(path);
    EXPECT_EQ(again.Store().GetInt("counter.total"), 42u);
    ASSERT_NE(again.Store().FindBlob("service"), nullptr);
    EXPECT_EQ(*again.Store().FindBlob("service"), (std::vector<BYTE>{0, 0xFF, 0x10, 7}));
}

// Each guard installs its unit and restores whatever was installed before when it is destroyed, so
// nested guards unwind in reverse order.
TEST(SimBus, GuardPutsThePreviousUnitBack)
{
    auto before = SimInstalledDevice();
    auto first = std::make_shared<SimDevice>();
    {
        SimInstallGuard outer(first);
        EXPECT_EQ(SimInstalledDevice(), first);
        {
            SimInstallGuard inner(std::make_shared<SimDevice>());
            EXPECT_NE(SimInstalledDevice(), first);
        }
        EXPECT_EQ(SimInstalledDevice(), first);
    }
    EXPECT_EQ(SimInstalledDevice(), before);
}
