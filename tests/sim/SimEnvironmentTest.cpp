#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SimBus.h"
#include "Sti.h"
#include "Windows.h"
#include "Wnaspi32.h"

namespace
{
// In a fresh process: what the program sees through the stand-ins with SXH_SIMULATOR set.
int DevicesSeen()
{
    HMODULE sti = LoadLibraryA("sti.dll");
    auto create = reinterpret_cast<PFN_StiCreateInstanceW>(
        reinterpret_cast<void (*)()>(GetProcAddress(sti, "StiCreateInstanceW")));
    IStillImageW* still = nullptr;
    if (!create || create(nullptr, STI_VERSION, &still, nullptr) != S_OK)
        return -1;
    DWORD count = 0;
    LPVOID list = nullptr;
    still->GetDeviceList(0, 0, &count, &list);
    LocalFree(list);
    still->Release();
    HMODULE aspi = LoadLibraryA("WNASPI32");
    auto info = reinterpret_cast<PFN_GetASPI32SupportInfo>(
        reinterpret_cast<void (*)()>(GetProcAddress(aspi, "GetASPI32SupportInfo")));
    DWORD adapters = info ? info() & 0xFF : 0;
    return int(count * 10 + adapters);
}

void CountRunsAndExit()
{
    int seen = DevicesSeen();
    auto dev = SimInstalledDevice();
    int runs = 0;
    if (dev)
    {
        std::lock_guard<std::recursive_mutex> lock(dev->Mutex());
        runs = int(dev->Store().GetInt("test.runs")) + 1;
        dev->Store().SetInt("test.runs", DWORD(runs));
    }
    // Exit saves the state: the unit leaves the stand-ins and is destroyed.
    std::exit(seen == 11 ? runs : 100 + seen);
}

// 0 when the program's start offered no unit and kept the reason; the unit's line is on stderr.
void StartAndExit()
{
    const int seen = DevicesSeen();
    std::exit(seen == 0 && !SimStartProblem().empty() ? 0 : 100 + seen);
}

std::string Bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each start runs in a fresh process (the unit is started once per process): the death-test
// children run the test again from its beginning, in the folder their parent made.
class SimStateFileStart : public ::testing::Test
{
protected:
    static constexpr const char* kDirEnv = "SXH_SIMSTART_TEST_DIR";
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        child = std::getenv(kDirEnv) != nullptr;
        if (!child)
        {
            const auto made =
                std::filesystem::path(::testing::TempDir()) / ("sxh-simstart-" + std::to_string(::getpid()));
            std::filesystem::remove_all(made);
            std::filesystem::create_directories(made);
            ::setenv(kDirEnv, made.c_str(), 1);
        }
        dir = std::getenv(kDirEnv);
        file = dir / "unit.state";
        ::setenv("SXH_SIMULATOR", file.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("SXH_SIMULATOR");
        if (child)
            return;
        ::unsetenv(kDirEnv);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }
    bool child = false;
    std::filesystem::path dir, file;
    std::error_code ec;
};

const BYTE kInquiry[6] = {0x12, 0, 0, 0, 36, 0};

// Tries every way the unit could write its state: a change, a flush, a release, its end.
void TryToSave(SimDevice& dev)
{
    {
        std::lock_guard<std::recursive_mutex> lock(dev.Mutex());
        dev.Store().SetInt("counter.total", 7);
    }
    dev.Flush();
    dev.Release();
}
} // namespace

TEST(SimEnvironment, ProgramFindsTheUnitAndKeepsItsStateBetweenRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death-test children run this body again: they inherit the parent's file and must not remove it.
    if (!std::getenv("SXH_SIMENV_TEST_FILE"))
    {
        std::string name = "sxh-simenv-" + std::to_string(::getpid()) + ".state";
        ::setenv("SXH_SIMENV_TEST_FILE", (std::filesystem::temp_directory_path() / name).c_str(), 1);
        std::filesystem::remove(std::getenv("SXH_SIMENV_TEST_FILE"));
    }
    std::filesystem::path file = std::getenv("SXH_SIMENV_TEST_FILE");
    ::setenv("SXH_SIMULATOR", file.c_str(), 1);
    EXPECT_EXIT(CountRunsAndExit(), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(CountRunsAndExit(), ::testing::ExitedWithCode(2), "");
    ::setenv("SXH_SIMULATOR", "1", 1);
    EXPECT_EXIT(CountRunsAndExit(), ::testing::ExitedWithCode(1), "") << "in memory only";
    ::setenv("SXH_SIMULATOR", "0", 1);
    EXPECT_EXIT(CountRunsAndExit(), ::testing::ExitedWithCode(100), "") << "no device found";
    ::unsetenv("SXH_SIMULATOR");
    ::unsetenv("SXH_SIMENV_TEST_FILE");
    std::filesystem::remove(file);
}

// Each case is one kind of damage. The file is all a trainee has of that unit: it is never written,
// the unit is not offered (the program finds no device), and the one line that says so names the
// file and the line.
TEST_F(SimStateFileStart, AFileThatCannotBeReadWholeIsReportedAndKeptAsItIs)
{
    SimStore good;
    good.SetInt("a", 1);
    good.EditBlob("b", 2);
    const std::string text = good.Serialize(); // header, "i a 1", "b b 0000", "end"
    ASSERT_EQ(text, "SXH480SIM 1\ni a 1\nb b 0000\nend\n");
    struct Case
    {
        const char* damage;
        std::string bytes;
        std::string where; // what the line says after the file's name
        mode_t mode = 0600;
    };
    const Case cases[] = {
        {"unknown header", "SXH480SIM 2\ni a 1\nend\n", ":1: not a state file"},
        {"empty file", "", ":1: not a state file"},
        {"a line that does not parse", "SXH480SIM 1\ni a 1\ni c 99999999999\nend\n",
         ":3: a line that does not parse"},
        {"not hex", "SXH480SIM 1\ni a 1\nb b 0G00\nend\n", ":3: a line that does not parse"},
        {"a line after the end", text + "i c 2\n", ":5: a line after the end line"},
        {"no end line", text.substr(0, text.size() - 4), ":4: no end line"},
        {"cut short in a line", text.substr(0, text.find("0000") + 3), ":3: a line that does not parse"},
        {"unreadable", text, ": cannot be opened: Permission denied", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damage);
        std::filesystem::remove_all(file);
        if (c.mode == 0 && ::geteuid() == 0)
        {
            // Permissions do not stop root; a folder in the file's place cannot be read by anyone.
            std::filesystem::create_directory(file);
            std::filesystem::create_directory(file / "kept");
        }
        else
        {
            std::ofstream(file, std::ios::binary) << c.bytes;
            ::chmod(file.c_str(), c.mode);
        }
        const bool folder = std::filesystem::is_directory(file);
        const std::string where = folder ? std::string(": cannot be read: not a regular file") : c.where;
        {
            SimDevice dev(file.string());
            EXPECT_EQ(dev.StateFileDamage().rfind(file.string() + where, 0), 0u) << dev.StateFileDamage();
            EXPECT_FALSE(dev.IsPresent());
            BYTE buf[36];
            EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Absent);
            EXPECT_TRUE(dev.Acquire());
            TryToSave(dev);
        }
        EXPECT_EXIT(StartAndExit(), ::testing::ExitedWithCode(0),
                    "^The simulated unit is not offered: .*" + file.string() + where + "[^\n]*\n$");
        if (folder)
        {
            EXPECT_TRUE(std::filesystem::exists(file / "kept"));
            std::filesystem::remove_all(file);
            continue;
        }
        ::chmod(file.c_str(), 0600);
        EXPECT_EQ(Bytes(file), c.bytes) << "the file is kept as it is";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2)
            << "only the file and its lock";
    }
}

TEST_F(SimStateFileStart, AMissingFileIsAFreshUnitAndADamagedOneIsNotTakenAgain)
{
    SimDevice dev(file.string());
    EXPECT_EQ(dev.StateFileDamage(), "");
    BYTE buf[36];
    EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Good);
    TryToSave(dev);
    SimStore saved;
    ASSERT_TRUE(saved.Load(file.string()));
    EXPECT_EQ(saved.GetInt("counter.total"), 7u);

    // Damaged while another holder had the unit: taking it again reads the file again.
    const std::string damaged = "SXH480SIM 1\ni counter.total 7\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(dev.Execute(kInquiry, 6, SimDir::In, buf, 36).status, SimStatus::Absent);
    EXPECT_EQ(dev.StateFileDamage(), file.string() + ":3: no end line (the file is cut short)");
    TryToSave(dev);
    EXPECT_EQ(Bytes(file), damaged);

    std::filesystem::remove(file);
    EXPECT_EXIT(CountRunsAndExit(), ::testing::ExitedWithCode(1), "") << "a missing file is a fresh unit";
}
