// The fault layer: matching, skipping, partial answers, leaving the bus, persistent conditions and
// the command counters; then each named fault once, seen through the command it spoils.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SimCdb.h"
#include "SimEeprom.h"
#include "SimFaults.h"
#include "SimFirmware.h"
#include "SimFlash.h"
#include "SimStatusState.h"
#include "SimVersions.h"
#include "SimWireless.h"

namespace
{
// Six zero bytes: opcode 0x00, TEST UNIT READY.
const std::vector<BYTE> kTur = {0, 0, 0, 0, 0, 0};

// The buffer starts zeroed and the caller gets only the outcome, plus a copy of the data when out
// is given.
DWORD ReadIn(SimDevice& dev, const std::vector<BYTE>& cdb, DWORD n, std::vector<BYTE>* out = nullptr)
{
    std::vector<BYTE> data(n);
    DWORD o = Outcome(SendIn(dev, cdb, data));
    if (out)
        *out = data;
    return o;
}

} // namespace

TEST(SimFaults, RulesMatchBySubCodeAndCdbBytesAfterSkippingTheFirstMatches)
{
    SimDevice dev;
    SimFaultRule rule;
    // The rule matches opcode 0xFF with byte 2 equal to 0xA0, and only when CDB byte 5 is 0x04.
    // That lets the 0x0003 reads through and catches the 0x0004 ones.
    rule.opcode = 0xFF;
    rule.byte2 = 0xA0;
    rule.cdbBytes = {{5, 0x04}}; // the power read only
    // With skip 2 and times 2, matches one and two pass, three and four fail, and five and six
    // pass again. That gives the expected outcome list below.
    rule.skip = 2;
    rule.times = 2;
    // An outcome packs the sense key above bit 16 and the code below it, so key 3 with 0x8000
    // reads back as 0x38000.
    rule.sense = SimSense::Of(3, 0x8000);
    const int id = SimAddFault(dev, rule);
    std::vector<DWORD> seen;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(ReadIn(dev, Vendor(0xA0, 0x0003, 8), 8), 0u) << "LED reads never match";
        seen.push_back(ReadIn(dev, Vendor(0xA0, 0x0004, 8), 8));
    }
    EXPECT_EQ(seen, (std::vector<DWORD>{0, 0, 0x38000, 0x38000, 0, 0}));
    EXPECT_EQ(SimFaultHits(dev, id), 2);
    // 12 is the 6 LED reads plus the 6 power reads, whether counted by opcode alone or with byte
    // 2.
    EXPECT_EQ(SimCommandCount(dev, 0xFF, 0xA0), 12u);
    EXPECT_EQ(SimCommandCount(dev, 0xFF), 12u);
    EXPECT_EQ(SimCommandCount(dev, 0x03), 2u) << "the REQUEST SENSEs of the two faults";
}

TEST(SimFaults, PersistentConditionHoldsUntilCleared)
{
    SimDevice dev;
    SimFaultRule rule;
    rule.opcode = 0x00;
    // kSimFaultForever keeps the rule firing on every match, so all 50 commands fail the same way.
    rule.times = kSimFaultForever;
    rule.sense = SimSense::Of(2, 0x0401);
    const int id = SimAddFault(dev, rule);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(Outcome(SendNone(dev, kTur)), 0x20401u) << i;
    // Removing by the id that SimAddFault returned ends the condition at once.
    SimRemoveFault(dev, id);
    EXPECT_EQ(Outcome(SendNone(dev, kTur)), 0u);
}

TEST(SimFaults, PartialAnswerMovesTheFirstBytesThenTheSense)
{
    SimDevice dev;
    SimFaultRule rule;
    rule.opcode = 0x12;
    rule.action = SimFaultAction::PartialThenSense;
    rule.partialBytes = 10;
    rule.sense = SimSense::Of(4, 0x4700);
    SimAddFault(dev, rule);
    // The 0xEE fill shows which bytes the device actually wrote.
    std::vector<BYTE> data(36, 0xEE);
    // Standard INQUIRY asking for 36 bytes; bytes 8 and 9 begin the vendor identification field,
    // which lies inside the first 10 bytes.
    SimAnswer a = SendIn(dev, {0x12, 0, 0, 0, 36, 0}, data);
    EXPECT_EQ(Outcome(a), 0x44700u);
    EXPECT_EQ(a.moved, 10u);
    EXPECT_EQ(std::string(data.begin() + 8, data.begin() + 10), "MO");
    EXPECT_EQ(data[10], 0xEE) << "nothing past the partial answer";
}

TEST(SimFaults, LeavingTheBusAtCommandKComesBackAsAsked)
{
    struct Case
    {
        const char* name;
        DWORD backAfter;
        bool inBoot;
    };
    const Case cases[] = {
        {"back after a delay", 500, false}, {"never", INFINITE, false}, {"in boot mode", 500, true}};
    for (const Case& c : cases)
    {
        SimDevice dev;
        // The clock value is shared through a pointer, so the lambda the device keeps sees each
        // later change. It starts at 1000 ms.
        auto now = std::make_shared<std::atomic<ULONGLONG>>(1000);
        // The device then measures backAfterMs against this value instead of real time.
        dev.SetClock([now] { return now->load(); });
        SimFaultRule rule;
        rule.opcode = 0x00;
        rule.skip = 2; // the third TEST UNIT READY
        rule.action = SimFaultAction::LeaveBus;
        rule.backAfterMs = c.backAfter;
        rule.backInBoot = c.inBoot;
        SimAddFault(dev, rule);
        EXPECT_EQ(Outcome(SendNone(dev, kTur)), 0u) << c.name;
        EXPECT_EQ(Outcome(SendNone(dev, kTur)), 0u) << c.name;
        EXPECT_EQ(Outcome(SendNone(dev, kTur)), kOutcomeAbsent) << c.name;
        EXPECT_FALSE(dev.IsPresent()) << c.name;
        *now += 1000;
        if (c.backAfter == INFINITE)
        {
            // Gives real time a chance to pass before checking that the INFINITE case stays gone.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(dev.IsPresent()) << c.name;
            continue;
        }
        ASSERT_TRUE(dev.WaitUntilPresent(2000)) << c.name;
        EXPECT_EQ(dev.InBootMode(), c.inBoot) << c.name;
        EXPECT_EQ(Outcome(SendNone(dev, kTur)), 0u) << c.name;
    }
}

TEST(SimFaults, CountersSeeMoreThanTheCommandLog)
{
    SimDevice dev;
    std::vector<BYTE> reg(4);
    // 3000 reads of the EEPROM register through the memory read command 0x3B.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(Outcome(SendIn(dev, Cdb10(0x3B, kSimEepromRegister, 4), reg)), 0u);
    EXPECT_EQ(SimCommandCount(dev, 0x3B), 3000u);
    EXPECT_EQ(SimCommandCount(dev, 0x3B, 0xFF), 3000u) << "by the top address byte";
    // The log keeps fewer entries than were sent, while the counters above saw every command.
    EXPECT_LT(dev.Records().size(), 3000u);
    SimResetCommandCounts(dev);
    EXPECT_EQ(SimCommandCount(dev, 0x3B), 0u);
}

TEST(SimFaults, NamedFaultsSpoilTheirCommands)
{
    // Start of flash block 2, which SimFlashBlockBytes(dev, 2) inspects below.
    const DWORD kBlock = 0x10010000;
    struct Case
    {
        const char* name;
        SimNamedFault fault;
        DWORD value;
        // Each check runs on a fresh device that has only its own fault injected.
        std::function<void(SimDevice&)> check;
    };
    const std::vector<Case> cases = {
        {"flash write error", SimNamedFault::FlashWriteError, 1,
         [&](SimDevice& dev)
         {
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, kBlock, 1), {0})), 0u);
             // With the value 1 the first program goes through and the second fails with key 4,
             // code 0x0C00.
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, kBlock, 1), {0})), 0x40C00u);
         }},
        {"stale read", SimNamedFault::FlashStaleRead, 0,
         [&](SimDevice& dev)
         {
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, kBlock, 1), {0x12})), 0u);
             std::vector<BYTE> back;
             EXPECT_EQ(ReadIn(dev, Cdb10(0x2E, kBlock, 1), 1, &back), 0u);
             // The byte written as 0x12 reads back 0xFF, the erased value.
             EXPECT_EQ(back[0], 0xFF);
         }},
        {"erase ignored", SimNamedFault::FlashEraseIgnored, 0,
         [&](SimDevice& dev)
         {
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, kBlock, 1), {0x0F})), 0u);
             EXPECT_EQ(Outcome(SendNone(dev, Cdb10(0x2C, kBlock, 0))), 0u);
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, kBlock, 1), {0xF1})), 0u);
             // The erase had no effect, so the second program ANDs into the first: 0x0F & 0xF1 =
             // 0x01.
             EXPECT_EQ(SimFlashBlockBytes(dev, 2)[0], 0x01);
         }},
        {"load interrupted after the special erase", SimNamedFault::LoadInterrupted, 0,
         [&](SimDevice& dev)
         {
             // FF 66 lets normal firmware change flash, as the erase cases in the flash tests
             // show.
             ASSERT_EQ(Outcome(SendNone(dev, Vendor(0x66, 0, 0))), 0u);
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, kBlock, 1), {0})), 0u) << "image still valid";
             // 0x10060000 is the special block holding the firmware image. Erasing it, then
             // programming it, is where this fault makes the device leave the bus.
             EXPECT_EQ(Outcome(SendNone(dev, Cdb10(0x2C, 0x10060000, 0))), 0u);
             EXPECT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, 0x10060000, 1), {0})), kOutcomeAbsent);
             // The 1 ms restartAbsentMs set in the loop lets the device come back well inside the
             // 2000 ms wait.
             ASSERT_TRUE(dev.WaitUntilPresent(2000));
             EXPECT_TRUE(dev.InBootMode());
         }},
        {"re-enumeration never", SimNamedFault::ReenumerationDelay, INFINITE,
         [&](SimDevice& dev)
         {
             EXPECT_EQ(Outcome(SendNone(dev, Vendor(0xC7, 0, 0))), 0u);
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
             EXPECT_FALSE(dev.IsPresent());
         }},
        {"start in boot", SimNamedFault::StartInBootMode, 0,
         [&](SimDevice& dev) {
             // The page 0xF0 vital-data INQUIRY is refused with key 5, code 0x2400.
             EXPECT_EQ(ReadIn(dev, {0x12, 1, 0xF0, 0, 30, 0}, 30), 0x52400u);
         }},
        {"vital data fails", SimNamedFault::VitalDataFails, 0,
         [&](SimDevice& dev)
         {
             // The device runs normal firmware, yet the vital-data page fails while standard
             // INQUIRY still answers.
             EXPECT_FALSE(dev.InBootMode());
             EXPECT_EQ(ReadIn(dev, {0x12, 1, 0xF0, 0, 30, 0}, 30), 0x52400u);
             EXPECT_EQ(ReadIn(dev, {0x12, 0, 0, 0, 36, 0}, 36), 0u);
         }},
        {"wireless version", SimNamedFault::WirelessVersionMismatch, 0,
         [&](SimDevice& dev)
         {
             std::vector<BYTE> e;
             EXPECT_EQ(ReadIn(dev, Vendor(0xA0, 0x0005, 64), 64, &e), 0u);
             // The entry's bytes from 32 on hold a NUL-terminated version text.
             EXPECT_STREQ(reinterpret_cast<char*>(&e[32]), "9.9.9");
         }},
        {"wireless LED stuck", SimNamedFault::WirelessLedStuck, 2,
         [&](SimDevice& dev)
         {
             std::vector<BYTE> leds;
             EXPECT_EQ(Outcome(SendOut(dev, Vendor(0xA1, 0x0001, 8), std::vector<BYTE>(8, 0xFF))), 0u);
             EXPECT_EQ(ReadIn(dev, Vendor(0xA0, 0x0003, 8), 8, &leds), 0u);
             EXPECT_EQ(leds[0], 0);
             // Every LED was written 0xFF, yet LED 0 reads 0 and LED 1 reads 1 with this fault.
             EXPECT_EQ(leds[1], 1);
         }},
        {"wireless power low", SimNamedFault::WirelessPowerLow, 0,
         [&](SimDevice& dev)
         {
             std::vector<BYTE> power;
             EXPECT_EQ(Outcome(SendOut(dev, Vendor(0xA1, 0x0002, 8), {1, 0, 0, 0, 0, 0, 0, 0})), 0u);
             EXPECT_EQ(ReadIn(dev, Vendor(0xA0, 0x0004, 8), 8, &power), 0u);
             // The first big-endian word stays at or below half the second.
             EXPECT_LE(SimGetBe(power.data(), 4), SimGetBe(power.data() + 4, 4) / 2);
         }},
        {"version list empty", SimNamedFault::DeviceVersionsEmpty, 0,
         [&](SimDevice& dev)
         {
             std::vector<BYTE> e;
             EXPECT_EQ(ReadIn(dev, Vendor(0xCF, 0, 24), 24, &e), 0u);
             EXPECT_EQ(e, std::vector<BYTE>(24, 0));
         }},
        {"wrong version", SimNamedFault::DeviceVersionWrong, 0,
         [&](SimDevice& dev) { EXPECT_EQ(SimDeviceVersions(dev).at(0).version, "0.99"); }},
        {"16-character name", SimNamedFault::DeviceVersionNameFull, 0,
         [&](SimDevice& dev)
         {
             std::vector<BYTE> e;
             EXPECT_EQ(ReadIn(dev, Vendor(0xCF, 0, 24), 24, &e), 0u);
             // A 16-character name fills bytes 0-15 with no terminator, so byte 15 is non-zero.
             EXPECT_NE(e[15], 0);
         }},
        {"over a hundred versions", SimNamedFault::DeviceVersionsOverHundred, 0,
         [&](SimDevice& dev)
         {
             std::vector<BYTE> e;
             // Entry index 100 still holds data, so the list runs past 100 entries.
             EXPECT_EQ(ReadIn(dev, Vendor(0xCF, 100, 24), 24, &e), 0u);
             EXPECT_NE(e[0], 0);
         }},
        {"data-out length", SimNamedFault::DataOutLengthError, 0,
         [&](SimDevice& dev)
         {
             EXPECT_EQ(Outcome(SendOut(dev, WriteCdb(0xB1, 0x0080, 2048), std::vector<BYTE>(2048))),
                       0x51A00u);
             // The fault spoils only the first write; the identical second one succeeds.
             EXPECT_EQ(Outcome(SendOut(dev, WriteCdb(0xB1, 0x0080, 2048), std::vector<BYTE>(2048))), 0u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimDevice dev;
        // Keeps the absence after a restart to 1 ms, so the cases that re-enumerate return
        // quickly.
        SimStatusOf(dev).restartAbsentMs = 1;
        // Normal firmware refuses flash writes with 0x52C00, so the flash faults need boot mode to
        // reach the fault.
        if (c.fault == SimNamedFault::FlashWriteError || c.fault == SimNamedFault::FlashStaleRead ||
            c.fault == SimNamedFault::FlashEraseIgnored)
            dev.SetBootMode(true);
        SimInjectFault(dev, c.fault, c.value);
        c.check(dev);
    }
}
