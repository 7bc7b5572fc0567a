// The QA dialog's command line, driver name and logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CFactoryQAMode.h"
#include "FactoryFixture.h"
#include "WinProcess.h"
#include "WinRegistry.h"

#include <sys/stat.h>

// The product field follows the 8-character vendor, and the driver name is that field with spaces
// and dashes dropped plus ".pxn", so "SX-H480 PRO" gives "SXH480PRO.pxn". Text under 24 characters
// is refused, and so is a field holding a quote, ';' or '/'.
TEST(FactoryQAModeTest, DriverNameFromTheProductField)
{
    struct Case
    {
        const char* inquiry;
        BOOL ok;
        const char* name;
    } cases[] = {
        {"VENDOR  SX-H480 PRO     0100", TRUE, "SXH480PRO.pxn"},
        {"VENDOR  A B-C-D           ", TRUE, "ABCD.pxn"},
        {"VENDOR  SX-H480 PRO    ", FALSE, ""},                 // 23 characters
        {"VENDOR  SX\"H480 /x     ", FALSE, ""},                 // short as well
        {"VENDOR  SX\"H480;rm -rf 0100", FALSE, ""},             // quote and ';' in the field
        {"VENDOR  ../../etc/x     0100", FALSE, ""},             // '/' in the field
    };
    for (const Case& c : cases)
    {
        // The sentinel shows that a refused inquiry leaves the caller's string as it was rather
        // than emptying it.
        std::string name = "untouched";
        EXPECT_EQ(CFactoryQAMode::GetISISDriverName(c.inquiry, name), c.ok) << c.inquiry;
        if (c.ok)
            EXPECT_EQ(name, c.name) << c.inquiry;
        else
            EXPECT_EQ(name, "untouched") << c.inquiry;
    }
}

// Each built line goes back through the platform splitter, so quoting of spaces, quotes and
// trailing backslashes in the path must give one program token plus at most the single driver
// switch.
TEST(FactoryQAModeTest, CommandLineSplitsIntoExactlyTheIntendedArguments)
{
    const char* good = "VENDOR  SX-H480 PRO     0100";
    struct Case
    {
        const char* path;
        const char* inquiry;
        std::vector<std::string> argv;
    } cases[] = {
        {"/opt/scan/Pexil3", good, {"/opt/scan/Pexil3", "/ISISDriverName:SXH480PRO.pxn"}},
        {"/opt/scan/pexil3.exe", good, {"/opt/scan/pexil3.exe", "/ISISDriverName:SXH480PRO.pxn"}},
        {"/opt/my scan/Pexil3", good, {"/opt/my scan/Pexil3", "/ISISDriverName:SXH480PRO.pxn"}},
        {"/opt/scan/Pexil3", "SHORT", {"/opt/scan/Pexil3"}},
        {"/opt/scan/Other", good, {"/opt/scan/Other"}},
        {"/opt/Pexil3/Other", good, {"/opt/Pexil3/Other"}}, // the folder is not the program
        {"/opt/my app/a\"b\\c\\", good, {"/opt/my app/a\"b\\c\\"}},
        {"/opt/x /ISISDriverName:evil", good, {"/opt/x /ISISDriverName:evil"}},
    };
    for (const Case& c : cases)
    {
        // The switch is added only when the file name itself is Pexil3, with or without ".exe",
        // and the inquiry yields a driver name. A path that merely contains the switch text must
        // stay inside the program token.
        std::string line = CFactoryQAMode::BuildCommandLine(c.path, c.inquiry);
        std::vector<std::string> argv = SxhSplitCommandLine(line.c_str());
        ASSERT_FALSE(argv.empty()) << line;
        // Drops the program token so that only the arguments after it are compared, and the
        // expected list skips its first entry to match.
        argv.erase(argv.begin());
        EXPECT_EQ(argv, std::vector<std::string>(c.argv.begin() + 1, c.argv.end())) << line;
    }
}

// Slashes, backslashes, newlines and tabs each become '_', while dots and spaces stay. The date
// follows as 20261216, then ".log".
TEST(FactoryQAModeTest, DailyLogNameCannotLeaveTheFolder)
{
    struct Case
    {
        const char* text;
        const char* name;
    } cases[] = {
        {"Factory QA", "Factory QA20261216.log"},
        {"../x/y\\z", ".._x_y_z20261216.log"},
        {"a\nb\tc", "a_b_c20261216.log"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFactoryQAMode::DailyLogName(c.text, 2026, 12, 16), c.name);
}

TEST(FactoryQAModeTest, DailyLogAppendsOneRecordPerUnit)
{
    std::string file = ::testing::TempDir() + "qa_daily.log";
    // Removed first so that the expected text holds only this test's two records.
    std::remove(file.c_str());
    // The time is zero-padded: 3, 4, 5 print as 03:04:05.
    ASSERT_TRUE(CFactoryQAMode::AppendDailyLog(file, "AB123456", "0011223344AA", "NET1", "JP", 3, 4, 5));
    // An empty MAC address and SSID still get their "key = " lines.
    ASSERT_TRUE(CFactoryQAMode::AppendDailyLog(file, "AB123457", "", "", "Unknown", 13, 0, 59));
    EXPECT_EQ(ReadAll(file), "---- AB123456 ----\nTime = 03:04:05\nSerial = AB123456\nMacAddress = 0011223344AA\n"
                             "SSID = NET1\nRegion = JP\n\n"
                             "---- AB123457 ----\nTime = 13:00:59\nSerial = AB123457\nMacAddress = \n"
                             "SSID = \nRegion = Unknown\n\n");
    std::remove(file.c_str());
    // A file inside a folder that does not exist cannot be opened, so the append reports failure.
    EXPECT_FALSE(CFactoryQAMode::AppendDailyLog(::testing::TempDir() + "no/such/dir/x.log", "A", "", "", "", 0, 0, 0));
}

// The scale is an offset from 0x8000 in steps of 100/32768, printed with six decimals after the
// serial and a tab. 0x148 = 328 steps gives 1.000977, and 0x7F00 is 256 steps below, giving
// -0.781250.
TEST(FactoryQAModeTest, ScaleLogLine)
{
    struct Case
    {
        const char* serial;
        DWORD scale;
        const char* line;
    } cases[] = {
        {"AB123456", 0x8000, "AB123456\t0.000000\n"},
        {"AB123456", 0x8000 + 0x0148, "AB123456\t1.000977\n"},
        {"", 0x7F00, "\t-0.781250\n"},
        {"0123456789ABCDEF", 0x10000, "0123456789ABCDEF\t100.000000\n"}, // a full field has no NUL
    };
    for (const Case& c : cases)
    {
        BYTE field[16] = {};
        // At most 16 bytes are copied, so a 16-character serial leaves no terminator and the line
        // must stop at the field's end.
        std::memcpy(field, c.serial, std::min<size_t>(16, std::strlen(c.serial)));
        EXPECT_EQ(CFactoryQAMode::ScaleLogLine(field, c.scale), c.line);
    }
}

// The started program is exactly the chosen file, whatever its name holds, and the worker comes back only
// after it has ended.
TEST(FactoryQAModeTest, LaunchRunsTheChosenFileAndWaitsForIt)
{
    // The space and quotes in the folder name mean the script starts at all only if the path is
    // passed intact.
    std::string dir = ::testing::TempDir() + "qa launch \"dir\"/";
    ::mkdir(dir.c_str(), 0755);
    std::string out = ::testing::TempDir() + "qa_launch_args.txt";
    struct Case
    {
        const char* name;
        const char* args;
    } cases[] = {
        {"Pexil3", "/ISISDriverName:SXH480PRO.pxn|\n"},
        {"other app", "\n"},
    };
    for (const Case& c : cases)
    {
        std::string program = dir + c.name;
        // Cleared before each case so that a script that never ran leaves nothing to match.
        std::remove(out.c_str());
        {
            std::ofstream script(program);
            // The pause shows that the launch waits for the end rather than returning at the start.
            script << "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" << out
                   << "'\necho >> '" << out << "'\n";
        }
        ::chmod(program.c_str(), 0755);
        // With a valid inquiry, only the program named Pexil3 gets the driver switch. "other app"
        // gets no argument and writes just the newline.
        ASSERT_TRUE(CFactoryQAMode::LaunchProgram(program, "VENDOR  SX-H480 PRO     0100")) << program;
        EXPECT_EQ(ReadAll(out), c.args) << program;
        std::remove(program.c_str());
    }
    std::remove(out.c_str());
    // A program that does not exist cannot be started, and the launch reports failure.
    EXPECT_FALSE(CFactoryQAMode::LaunchProgram(dir + "missing", ""));
    ::rmdir(dir.c_str());
}

namespace
{
const std::string kWatcher = "Software\\Morva Electronics Inc.\\AirLinkWatcher";

// True only when the subkey under the watcher key opens for reading; the handle is closed at once.
bool HasKey(const std::string& sub)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (kWatcher + sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Gives 0 when the unit's key is missing or the value's type is not REG_DWORD.
DWORD AutoConnect(const std::string& mac)
{
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof(value), type = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (kWatcher + "\\" + mac).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    RegQueryValueExA(key, "AutoConnect", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    return type == REG_DWORD ? value : 0;
}

void MakeKey(const std::string& sub)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (kWatcher + sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
} // namespace

using FactoryQAModeRegistryTest = FactoryTest;

TEST_F(FactoryQAModeRegistryTest, NetworkUtilityConnectsToTheNewUnitOnly)
{
    MakeKey("\\AABBCCDDEEFF");
    // Registering a unit removes the previous unit's key and creates the new unit's key with
    // AutoConnect set to 1.
    CFactoryQAMode::RegisterWithNetworkUtility("0011223344aa");
    EXPECT_FALSE(HasKey("\\AABBCCDDEEFF"));
    EXPECT_EQ(AutoConnect("0011223344aa"), 1u);

    // The previous unit's key goes; a key that is not a unit's stays, and a code that is no MAC address
    // names no key at all.
    MakeKey("\\Settings");
    // The codes are a path escape, a wildcard, thirteen hex digits and an empty string. None is a
    // 12-digit MAC address, so none may create or delete a key, and the non-unit key must survive
    // each one.
    for (const char* code : {"..\\..\\Run", "0011*", "0011223344AAB", ""})
    {
        CFactoryQAMode::RegisterWithNetworkUtility(code);
        EXPECT_TRUE(HasKey("\\Settings")) << code;
    }
    // The escape is checked both from the watcher key and from one level up.
    EXPECT_FALSE(HasKey("\\..\\..\\Run"));
    EXPECT_FALSE(HasKey("\\..\\Run"));
    EXPECT_FALSE(HasKey("\\0011*"));
    EXPECT_FALSE(HasKey("\\0011223344AAB"));
}
