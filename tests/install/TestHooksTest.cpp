// The tool never allows the test hooks, and a program that has not allowed them reads none: each
// hook is set here to a value that would show, and is seen only once this program allows them. Its
// own main, so that nothing allows them before the test does (it runs once per process).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CScanner.h"
#include "ProgramUtil.h"
#include "WinFile.h"
#include "WinModule.h"
#include "WinRegistry.h"
#include "WinTestHooks.h"
#include "WinTime.h"

namespace
{
namespace fs = std::filesystem;

// What the stand-ins answer where a hook would change the answer.
struct Seen
{
    std::string version;      // major.minor of GetVersionExA
    std::string system;       // GetWindowsDirectoryA
    std::string programFiles; // SHGetSpecialFolderPathA; empty when the folder is not known
    std::string machineValue; // the value planted in a machine registry; empty when not found
    double timeScale = 0;
    std::string keyPieceFile;
};

Seen Look()
{
    Seen seen;
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (GetVersionExA(&info))
        seen.version = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
    char folder[MAX_PATH] = "";
    if (GetWindowsDirectoryA(folder, sizeof(folder)) < sizeof(folder))
        seen.system = folder;
    char programs[MAX_PATH] = "";
    if (SHGetSpecialFolderPathA(NULL, programs, CSIDL_PROGRAM_FILES, FALSE))
        seen.programFiles = programs;
    HKEY key = NULL;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Planted", 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        char value[64] = "";
        DWORD type = 0, size = sizeof(value) - 1;
        if (RegQueryValueExA(key, "Seen", NULL, &type, reinterpret_cast<LPBYTE>(value), &size) ==
            ERROR_SUCCESS)
            seen.machineValue = value;
        RegCloseKey(key);
    }
    seen.timeScale = SxhTimeScale();
    seen.keyPieceFile = (LPCSTR)CScanner::GetWirelessKeyPieceFile();
    return seen;
}
} // namespace

TEST(TestHooks, AreReadOnlyOnceTheProgramAllowsThem)
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/sxh-hooks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path planted = pattern;
    fs::create_directories(planted / "programs");
    fs::create_directories(planted / "machine");
    std::ofstream(planted / "machine" / "sxh480-registry.txt")
        << "SXH480 registry 1\n[SOFTWARE\\Planted]\n\"Seen\"=sz:\"planted\"\n";
    const struct
    {
        const char* name;
        std::string value;
    } hooks[] = {
        {"SXH_OS_VERSION", "5.0"},
        {"SXH_SYSTEM_DIR", (planted / "system").string()},
        {"SXH_PROGRAM_FILES_DIR", (planted / "programs").string()},
        {"SXH_SYSTEM_REGISTRY_DIR", (planted / "machine").string()},
        {"SXH_TIME_SCALE", "1000"},
        {"SXH_WIRELESS_KEY_PIECE", (planted / "piece").string()},
    };
    for (const auto& hook : hooks)
        setenv(hook.name, hook.value.c_str(), 1);

    // As the tool: the stand-ins' own answers. The clock is built here, before the allowance.
    const Seen tool = Look();
    EXPECT_EQ(tool.version, "6.1");
    EXPECT_EQ(tool.system, "/usr/share");
    EXPECT_NE(tool.programFiles, (planted / "programs").string());
    EXPECT_EQ(tool.machineValue, "");
    EXPECT_EQ(tool.timeScale, 1.0);
    EXPECT_EQ(tool.keyPieceFile, std::string(ReplacePathExtension(GetModulePath(), "wkey")));

    SxhAllowTestHooks();
    const Seen test = Look();
    EXPECT_EQ(test.version, "5.0");
    EXPECT_EQ(test.system, (planted / "system").string());
    EXPECT_EQ(test.programFiles, (planted / "programs").string());
    EXPECT_EQ(test.machineValue, "planted");
    EXPECT_EQ(test.timeScale, 1000.0);
    EXPECT_EQ(test.keyPieceFile, (planted / "piece").string());

    for (const auto& hook : hooks)
        unsetenv(hook.name);
    std::error_code ignored;
    fs::remove_all(planted, ignored);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
