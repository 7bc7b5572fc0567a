#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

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
