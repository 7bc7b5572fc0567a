// One process at a time holds a simulated unit kept in a state file: a second holder sees it busy,
// changes nothing, and gets it (with the first one's state) once the first lets go or dies.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ScannerFixture.h"
#include "SimCdb.h"
#include "WinTime.h"

// Declared here so the current environment can be copied into the spawned child's environment
// below.
extern char** environ;

namespace
{
// Names the variable that carries the state file path to the child process; while it is unset,
// HolderChild skips.
const char kHoldEnv[] = "SXH_SIM_HOLD_STATE";

// Builds a path in the gtest temporary directory and deletes any file left there, so each test
// starts with no saved unit state.
std::string StatePath(const char* name)
{
    std::string path = ::testing::TempDir() + name;
    // Removing a file that does not exist just returns false, so a first run does not fail here.
    std::filesystem::remove(path);
    return path;
}

// Writes the total count (service page bytes 4-7).
DWORD SetTotal(SimDevice& dev, DWORD total)
{
    // The page starts zero-filled, so only bytes 4-7 carry data: 41 goes out as 00 00 00 29.
    std::vector<BYTE> page(128);
    SimPutBe(&page[4], total, 4);
    return Outcome(SendOut(dev, WriteCdb(0x8C, 0, 128), page));
}

// The page starts zeroed, so a read the device refuses without moving data returns 0. The caller
// can tell that case from a true zero only through the optional outcome.
DWORD Total(SimDevice& dev, DWORD* outcome = nullptr)
{
    std::vector<BYTE> page(128);
    DWORD o = Outcome(SendIn(dev, ReadCdb(0x8C, 0, 128), page));
    if (outcome)
        *outcome = o;
    return SimGetBe(page.data() + 4, 4);
}

// Scales the waits that pass through SxhSetTimeScaleForTest to a thousandth of their length for
// one scope. The destructor puts the scale back to 1.0 even when an assertion returns early.
struct TimeScale
{
    TimeScale() { SxhSetTimeScaleForTest(0.001); }
    ~TimeScale() { SxhSetTimeScaleForTest(1.0); }
};
} // namespace

TEST(SimExclusive, SecondHolderIsBusyAndLosesNothingOfTheFirst)
{
    const std::string path = StatePath("sim_exclusive_two.txt");
    // Held through a unique_ptr so it can be destroyed at the reset below while second lives on.
    auto first = std::make_unique<SimDevice>(path);
    SimDevice second(path);
    // The first device's command takes the unit, so every request from second after this finds it
    // held.
    ASSERT_EQ(SetTotal(*first, 41), 0u);
    // A six-byte all-zero CDB is TEST UNIT READY; the busy device refuses it instead of taking the
    // unit.
    EXPECT_EQ(Outcome(SendNone(second, {0, 0, 0, 0, 0, 0})), kOutcomeBusy);
    EXPECT_FALSE(second.Acquire());
    // Whatever the busy one's copy holds never reaches the file.
    first->Flush();
    {
        // Store() is written directly, so the device's own recursive mutex is held around the
        // change.
        std::lock_guard<std::recursive_mutex> lock(second.Mutex());
        second.Store().SetInt("harness.mark", 1);
    }
    second.Flush();
    SimStore file;
    ASSERT_TRUE(file.Load(path));
    // A mark of 0 in the file shows that second's flush wrote nothing while it was busy.
    EXPECT_EQ(file.GetInt("harness.mark"), 0u);
    ASSERT_NE(file.FindBlob("service.data"), nullptr);
    // Bytes 4-7 of the saved service blob hold the total that first wrote before its flush.
    EXPECT_EQ(SimGetBe(*file.FindBlob("service.data"), 4, 4), 41u);

    first->Release(); // the first tool closes the device
    // Starts at 1 so that the check below proves Total actually stored an outcome of 0.
    DWORD outcome = 1;
    EXPECT_EQ(Total(second, &outcome), 41u) << "the second takes over the first one's state";
    EXPECT_EQ(outcome, 0u);
    EXPECT_EQ(Total(*first), 0u) << "and the first now waits";
    ASSERT_EQ(SetTotal(second, 42), 0u);
    first.reset(); // its close must not write its old copy over the second's
    second.Release();
    SimDevice third(path);
    // A fresh device reads 42, so second's copy reached the file and first's destruction did not
    // overwrite it.
    EXPECT_EQ(Total(third), 42u);
    std::filesystem::remove(path);
}

TEST(SimExclusive, ScannerObjectCannotOpenAUnitThatAnotherHolds)
{
    TimeScale fast;
    const std::string path = StatePath("sim_exclusive_open.txt");
    SimDevice holder(path);
    ASSERT_EQ(SetTotal(holder, 7), 0u);
    // Held as a shared_ptr because that is how SimInstallGuard takes the device. The guard makes
    // it the unit the scanner object talks to for the inner scope only.
    auto busy = std::make_shared<SimDevice>(path);
    {
        SimInstallGuard guard(busy);
        CScannerZelto scanner;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(scanner.OpenByName(kStiName)) << "the Still Image lock times out and ASPI finds it busy";
        // Only holds with the TimeScale above; at full scale the lock wait would run far longer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        scanner.CloseDevice();
    }
    // The refused device goes away before the holder's value is checked, so its destruction is
    // covered by the check too.
    busy.reset();
    EXPECT_EQ(Total(holder), 7u);
    holder.Release();
    std::filesystem::remove(path);
}

// Not a test of its own: the holder process of the next test.
TEST(SimExclusive, HolderChild)
{
    const char* path = std::getenv(kHoldEnv);
    if (!path)
        GTEST_SKIP() << "runs only as the child of DeadProcessReleasesTheUnit";
    // Writes 99 and flushes before making the marker file, so the parent never sees the marker
    // before the state is on disk. SIGKILL will skip every destructor later.
    SimDevice dev(path);
    ASSERT_EQ(SetTotal(dev, 99), 0u);
    dev.Flush();
    std::ofstream(std::string(path) + ".held") << "held";
    // Keeps the process alive while it holds the unit.
    std::this_thread::sleep_for(std::chrono::seconds(30)); // the parent kills it long before
}

TEST(SimExclusive, DeadProcessReleasesTheUnit)
{
    const std::string path = StatePath("sim_exclusive_dead.txt");
    std::filesystem::remove(path + ".held");
    const std::string env = std::string(kHoldEnv) + "=" + path;
    // Copies the parent's environment and adds the path variable, then a null terminator as
    // posix_spawn requires.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(const_cast<char*>(env.c_str()));
    envp.push_back(nullptr);
    // On Linux this link names the running test binary, so the child runs this same executable,
    // filtered down to HolderChild.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=SimExclusive.HolderChild";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    // Polls up to 1000 times at 10 ms, about 10 s, for the child's marker.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path + ".held"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(path + ".held")) << "the child never took the unit";

    SimDevice dev(path);
    EXPECT_FALSE(dev.Acquire());
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child ensures it is gone before Acquire is tried again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(dev.Acquire()) << "the dead process let go";
    // 99 is there because the child flushed before it wrote the marker.
    EXPECT_EQ(Total(dev), 99u);
    dev.Release();
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".held");
}
