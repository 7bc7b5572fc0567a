// The boot program and the firmware image: which restarts come back running the firmware, what the
// boot program answers, and the reselect's trip off the bus.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ScannerFixture.h"
#include "SimCdb.h"
#include "SimFirmware.h"
#include "SimFlash.h"
#include "SimStatusState.h"

namespace
{
// The flash address of the block that WriteSpecialBlock erases with 0x2C and then writes piece by
// piece with 0x2D at kSpecial plus each offset.
const DWORD kSpecial = 0x10060000;

// A unit on a clock that the test moves.
struct ClockedDevice
{
    std::shared_ptr<SimDevice> dev = std::make_shared<SimDevice>();
    // The clock starts at 1000 and moves only when the test adds to it, so restart delays pass
    // exactly when a test decides.
    std::shared_ptr<std::atomic<ULONGLONG>> now = std::make_shared<std::atomic<ULONGLONG>>(1000);
    ClockedDevice()
    {
        auto clock = now;
        // The lambda holds its own copy of the shared pointer, so the clock stays alive as long as
        // the device keeps the function, even after ClockedDevice is gone.
        dev->SetClock([clock] { return clock->load(); });
    }
    // Moves the clock on and waits (bounded) for the unit to be back.
    bool ComeBack(ULONGLONG ms)
    {
        *now += ms;
        // Returns what WaitUntilPresent(2000) returns, so a unit that never comes back fails the
        // assertion instead of hanging the test.
        return dev->WaitUntilPresent(2000);
    }
};

// Reads the 36 bytes of standard INQUIRY data and returns bytes 32 to 35, the product revision
// field: "B1.0" under the boot program and "1.20" under the firmware in these tests.
std::string Revision(SimDevice& dev)
{
    std::vector<BYTE> data(36);
    EXPECT_EQ(Outcome(SendIn(dev, {0x12, 0, 0, 0, 36, 0}, data)), 0u);
    return std::string(data.begin() + 32, data.end());
}

// Erases the block, then writes upTo bytes in 1024-byte pieces. For example, upTo 0x8000 writes 32
// pieces and upTo 0 only erases. upTo must be a multiple of 1024 and no larger than the image.
void WriteSpecialBlock(SimDevice& dev, const std::vector<BYTE>& image, size_t upTo)
{
    ASSERT_EQ(Outcome(SendNone(dev, Cdb10(0x2C, kSpecial, 0))), 0u);
    for (size_t at = 0; at < upTo; at += 1024)
    {
        std::vector<BYTE> piece(image.begin() + long(at), image.begin() + long(at + 1024));
        ASSERT_EQ(Outcome(SendOut(dev, Cdb10(0x2D, DWORD(kSpecial + at), 1024), piece)), 0u);
    }
}
} // namespace

TEST(SimBoot, FirmwareRunsAfterARestartOnlyFromAValidImage)
{
    const std::vector<BYTE> image = SimMakeFirmwareImage("2.00");
    struct Case
    {
        const char* name;
        size_t written; // bytes of the new image written after the erase; -1: no erase
        bool bootAfter;
    };
    // Only two states run the firmware after the restart: the untouched factory image, and the new
    // image written in full. An erase alone, or a write stopped halfway, leaves the unit in the
    // boot program.
    const Case cases[] = {
        {"factory image", size_t(-1), false},
        {"special block erased", 0, true},
        {"load interrupted halfway", 0x8000, true},
        {"new image written whole", 0x10000, false},
    };
    for (const Case& c : cases)
    {
        ClockedDevice unit;
        SimDevice& dev = *unit.dev;
        // FF 65 drops the unit off the bus. Moving the clock by restartAbsentMs brings it back
        // under the boot program, which reports revision "B1.0".
        ASSERT_EQ(Outcome(SendNone(dev, Vendor(0x65, 0, 0))), 0u) << c.name;
        EXPECT_FALSE(dev.IsPresent()) << "FF 65 leaves the bus";
        ASSERT_TRUE(unit.ComeBack(SimStatusOf(dev).restartAbsentMs));
        EXPECT_EQ(Revision(dev), "B1.0") << c.name;
        if (c.written != size_t(-1))
            WriteSpecialBlock(dev, image, c.written);
        // FF C7 restarts the unit again. After the restart, boot mode and revision depend only on
        // what WriteSpecialBlock left in the block.
        ASSERT_EQ(Outcome(SendNone(dev, Vendor(0xC7, 0, 0))), 0u);
        ASSERT_TRUE(unit.ComeBack(SimStatusOf(dev).restartAbsentMs));
        EXPECT_EQ(dev.InBootMode(), c.bootAfter) << c.name;
        EXPECT_EQ(Revision(dev), c.bootAfter ? "B1.0" : "1.20") << c.name;
    }
}

TEST(SimBoot, BootProgramAcceptsExactlyItsCommands)
{
    struct Case
    {
        const char* name;
        std::vector<BYTE> cdb;
        SimDir dir;
        DWORD length;
        DWORD outcome;
    };
    // Outcome 0 is GOOD. Any other outcome packs the sense key and the ASC/ASCQ into one number,
    // so 0x52000 is key 5 with 2000. Each case runs on a fresh unit, so no command sees what an
    // earlier case did.
    const Case cases[] = {
        {"TEST UNIT READY", {0, 0, 0, 0, 0, 0}, SimDir::None, 0, 0},
        {"INQUIRY", {0x12, 0, 0, 0, 36, 0}, SimDir::In, 36, 0},
        {"vital data page", {0x12, 1, 0xF0, 0, 30, 0}, SimDir::In, 30, 0x52400},
        {"flash erase", Cdb10(0x2C, 0x10010000, 0), SimDir::None, 0, 0},
        {"flash write", Cdb10(0x2D, 0x10010000, 4), SimDir::Out, 4, 0},
        {"flash read", Cdb10(0x2E, 0x10010000, 4), SimDir::In, 4, 0},
        {"memory read", Cdb10(0x3B, 0x30018DE8, 4), SimDir::In, 4, 0},
        {"memory write", Cdb10(0x3C, 0x30018DE8, 4), SimDir::Out, 4, 0},
        {"event data", ReadCdb(0x84, 0, 8), SimDir::In, 8, 0},
        {"service data", ReadCdb(0x8C, 0, 128), SimDir::In, 128, 0x52000},
        {"sensor status", Vendor(0x52, 0, 4), SimDir::In, 4, 0x52000},
        {"enter boot again", Vendor(0x65, 0, 0), SimDir::None, 0, 0x52000},
        {"factory scale", Vendor(0x43, 0, 2), SimDir::In, 2, 0x52000},
        {"device version", Vendor(0xCF, 0, 24), SimDir::In, 24, 0x52000},
        {"SET WINDOW", {0x24, 0, 0, 0, 0, 0, 0, 0, 0x34, 0}, SimDir::Out, 52, 0x52000},
        {"restart E9", {0xE9, 0, 0, 0, 0, 3, 0, 0, 4, 0}, SimDir::Out, 4, 0},
        {"reselect", Vendor(0xC7, 0, 0), SimDir::None, 0, 0},
    };
    for (const Case& c : cases)
    {
        ClockedDevice unit;
        // Puts the unit straight into the boot program, without the FF 65 restart and the clock
        // move that would otherwise be needed.
        unit.dev->SetBootMode(true);
        std::vector<BYTE> data(c.length);
        // Commands that transfer no data pass a null buffer instead of the data pointer of an
        // empty vector.
        EXPECT_EQ(Outcome(Send(*unit.dev, c.cdb, c.dir, data.empty() ? nullptr : data.data(), c.length)),
                  c.outcome)
            << c.name;
    }
}

TEST(SimBoot, ChangeInPlaceKeepsNormalCommandsUnlessStrict)
{
    // FF 66 switches in place: the unit stays on the bus and its flash is unlocked. READ of type
    // 0x8C still works in normal mode but is refused with 0x52000 when strictChangeBoot is set.
    for (bool strict : {false, true})
    {
        ClockedDevice unit;
        SimDevice& dev = *unit.dev;
        SimFlashOf(dev).strictChangeBoot = strict;
        ASSERT_EQ(Outcome(SendNone(dev, Vendor(0x66, 0, 0))), 0u);
        EXPECT_TRUE(dev.IsPresent()) << "FF 66 stays on the bus";
        EXPECT_EQ(Outcome(SendNone(dev, Cdb10(0x2C, 0x10010000, 0))), 0u) << "flash unlocked";
        std::vector<BYTE> page(128);
        EXPECT_EQ(Outcome(SendIn(dev, ReadCdb(0x8C, 0, 128), page)), strict ? 0x52000u : 0u);
        ASSERT_EQ(Outcome(SendNone(dev, Vendor(0xC7, 0, 0))), 0u);
        // After the FF C7 restart, the mode ends: 0x8C reads answer GOOD again, and flash erase is
        // refused with 0x52C00.
        ASSERT_TRUE(unit.ComeBack(SimStatusOf(dev).restartAbsentMs));
        EXPECT_EQ(Outcome(SendIn(dev, ReadCdb(0x8C, 0, 128), page)), 0u) << "the restart ends it";
        EXPECT_EQ(Outcome(SendNone(dev, Cdb10(0x2C, 0x10010000, 0))), 0x52C00u) << "flash locked again";
    }
}

class SimBootScanner : public ScannerTest
{
};

TEST_F(SimBootScanner, ReselectLeavesAndRejoinsTheBusWithAnArrivalEvent)
{
    auto clock = std::make_shared<std::atomic<ULONGLONG>>(1000);
    // The listener runs on another thread, so events is guarded by lock, and changed wakes the
    // waits below whenever an event is added.
    device->SetClock([clock] { return clock->load(); });
    std::mutex lock;
    std::condition_variable changed;
    std::vector<bool> events;
    int id = device->AddBusListener(
        [&](bool present)
        {
            std::lock_guard<std::mutex> l(lock);
            events.push_back(present);
            changed.notify_all();
        });
    OpenScanner();
    ASSERT_FALSE(scanner->IsBootMode());
    // Entering boot mode drops the unit. Once the clock has moved by restartAbsentMs, the test
    // expects two events: gone, then present again.
    scanner->EnterBootMode();
    scanner->CloseDevice();
    *clock += SimStatusOf(*device).restartAbsentMs;
    {
        std::unique_lock<std::mutex> l(lock);
        // The predicate also covers events posted before the wait started and spurious wake-ups;
        // the 5-second bound turns a lost event into a failure instead of a hang.
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(5), [&] { return events.size() >= 2; }));
    }
    ASSERT_TRUE(scanner->Open(0));
    EXPECT_TRUE(scanner->IsBootMode());
    EXPECT_EQ(std::string(scanner->GetRevision()), "B1.0");

    scanner->Reselect();
    // Reselect takes the unit off the bus at once, before any clock move.
    EXPECT_FALSE(device->IsPresent());
    scanner->CloseDevice();
    *clock += SimStatusOf(*device).restartAbsentMs;
    {
        std::unique_lock<std::mutex> l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(5), [&] { return events.size() >= 4; }));
    }
    // Exactly two leave-and-return pairs, in order, with nothing in between.
    EXPECT_EQ(events, (std::vector<bool>{false, true, false, true}));
    ASSERT_TRUE(scanner->Open(0));
    EXPECT_FALSE(scanner->IsBootMode()) << "the factory image runs";
    EXPECT_EQ(std::string(scanner->GetRevision()), "1.20");
    // The listener captures locals by reference, so it has to be removed before they go out of
    // scope.
    device->RemoveBusListener(id);
}
