// The line's next unit plugged in while the tool waits, and a unit slow to answer one command.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CCmdError.h"
#include "DeviceNotify.h"
#include "ScannerFixture.h"
#include "SimBus.h"
#include "SimCdb.h"
#include "SimCommandHold.h"

TEST(SimNextUnit, TheOldUnitIsAnnouncedGoneAndTheNextOneArrivesInItsPlace)
{
    // Each unit is its own simulated device; the guard makes `first` the installed unit, which the
    // removal event must then name.
    auto first = std::make_shared<SimDevice>(), second = std::make_shared<SimDevice>();
    SimInstallGuard guard(first);
    std::vector<std::pair<WPARAM, std::string>> events;
    // Plain node-change notices are dropped so the vector holds only removal and arrival events,
    // in the order they were raised.
    const int listener = SxhAddDeviceChangeListener([&](WPARAM e, const std::string& path) {
        if (e != DBT_DEVNODES_CHANGED)
            events.emplace_back(e, path);
    });
    SimInstallOptions next;
    next.devicePath = "\\\\?\\USB#VID_2E7B&PID_4C21#SXH480SIM0002#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    SimPlugInNextUnit(second, next);
    // The lambda captures `events` by reference, so it is unregistered before the checks and
    // before the vector goes out of scope.
    SxhRemoveDeviceChangeListener(listener);

    EXPECT_EQ(SimInstalledDevice(), second);
    ASSERT_EQ(events.size(), 2u);
    // The old unit was installed with default options, so its removal carries the default path,
    // followed by the arrival under the new path.
    EXPECT_EQ(events[0], std::make_pair(WPARAM(DBT_DEVICEREMOVECOMPLETE), SimInstallOptions().devicePath));
    EXPECT_EQ(events[1], std::make_pair(WPARAM(DBT_DEVICEARRIVAL), next.devicePath));
}

// The scanner object with the line's first unit open.
class SimNextUnitOpen : public ScannerTest
{
};

TEST_F(SimNextUnitOpen, TheToolThatHeldTheOldUnitFailsAsGoneAndReachesTheNextOneOnlyWhenItOpensAgain)
{
    OpenScanner();
    auto second = std::make_shared<SimDevice>();
    SimInstallOptions next; // the same model under the same names, as on the line
    next.devicePath = "\\\\?\\USB#VID_2E7B&PID_4C21#SXH480SIM0002#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
    SimPlugInNextUnit(second, next);

    bool failed = false;
    try
    {
        // The handle opened on the first unit must fail with a thrown `CCmdError` pointer rather
        // than pass the command to either unit.
        scanner->TestUnitReady();
    }
    catch (CCmdError* e)
    {
        failed = true;
        // Errors are thrown as heap pointers, so the catcher owns and deletes them.
        delete e;
    }
    EXPECT_TRUE(failed) << "the old open still answers";
    EXPECT_TRUE(Records().empty()) << "the unplugged unit was reached";
    EXPECT_TRUE(second->Records().empty()) << "the next unit was reached through the old open";

    // Only closing and opening index 0 again binds the scanner object to the newly installed unit.
    scanner->CloseDevice();
    ASSERT_TRUE(scanner->Open(0));
    // The records the open itself produced are cleared, so exactly one record, from
    // `TestUnitReady`, is expected.
    second->ClearRecords();
    scanner->TestUnitReady();
    ASSERT_EQ(second->Records().size(), 1u);
    EXPECT_EQ(second->Records()[0].status, SimStatus::Good);
}

TEST(SimCommandHold, AMatchingCommandWaitsUntilReleasedAndOthersFollowIt)
{
    SimDevice dev;
    std::atomic<bool> answered{false};
    // The hold matches on the two given bytes; the `Vendor(0x52, ...)` command sent below is one
    // it catches.
    SimCommandHold hold(dev, 0xFF, 0x52);
    std::vector<BYTE> status(4);
    // The send runs on a worker because a held command blocks its caller until `Release`.
    std::thread worker([&] {
        SendIn(dev, Vendor(0x52, 0, 4), status);
        answered = true;
    });
    // Waiting until the command is actually held, then sleeping 50 ms, gives a premature answer
    // time to show before the release.
    ASSERT_TRUE(hold.WaitUntilHeld(5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(answered) << "the held command was answered before the release";
    hold.Release();
    // Joining before reading `answered` makes sure the worker's store has finished.
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(hold.HeldCount(), 1);
    // Once released, matching commands pass at once; other commands were never held.
    EXPECT_EQ(SendIn(dev, Vendor(0x52, 0, 4), status).status, SimStatus::Good);
    EXPECT_EQ(SendNone(dev, {0x00, 0, 0, 0, 0, 0}).status, SimStatus::Good);
    // The count stays 1: after the release neither the second matching command nor the unrelated
    // one was held.
    EXPECT_EQ(hold.HeldCount(), 1);
}
