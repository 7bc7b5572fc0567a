/*
 * Checks how the running program finds itself and its neighbours: the module path and folder read
 * from /proc/self/exe, extension replacement, the INI file beside the program, version strings
 * from the program's own block, and the private temporary folder under TMPDIR. The INI test writes
 * the real file next to the test executable and deletes it at the end. The temporary-folder test
 * changes TMPDIR for the whole process and restores it at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Afx.h"
#include "ProgramUtil.h"
#include "VersionBlock.h"

namespace fs = std::filesystem;

TEST(ProgramUtil, ModulePathAndFolderNameTheRunningProgram)
{
    // On Linux /proc/self/exe links to the running executable, so its target gives the expected
    // path however the test was started.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetModulePath(), exe.string());
    EXPECT_EQ(GetModuleFolder(), exe.parent_path().string());
    // The folder comes back without a trailing separator, so /opt/t/tool gives /opt/t and not
    // /opt/t/.
    EXPECT_NE(GetModuleFolder().Right(1), "/");
    // The INI name appends .ini to the whole program path and does not strip an extension first.
    EXPECT_EQ(GetProgramIniPath(), exe.string() + ".ini");
}

TEST(ProgramUtil, ExtensionIsReplacedOrAppended)
{
    struct Case
    {
        const char* path;
        const char* ext;
        const char* expected;
    };
    // Only a dot in the last path element counts, and the new extension keeps the case it is
    // given: TOOL.EXE becomes TOOL.ini. The dot in v1.2 is in a folder, so .ini is appended. A
    // name that starts with a dot, such as .tool, keeps that dot and gets .ini appended.
    const Case cases[] = {
        {"/opt/sxh/SXH480Tool", "ini", "/opt/sxh/SXH480Tool.ini"},
        {"/opt/TOOL/TOOL.EXE", "ini", "/opt/TOOL/TOOL.ini"},
        {"/opt/TOOL/tool.exe", "KEY", "/opt/TOOL/tool.KEY"},
        {"/opt/v1.2/tool", "ini", "/opt/v1.2/tool.ini"},
        {"/home/u/.tool", "ini", "/home/u/.tool.ini"},
        {"tool.x", "ini", "tool.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplacePathExtension(c.path, c.ext), c.expected) << c.path;
}

TEST(ProgramUtil, ProgramIniIsReadBesideTheProgram)
{
    const fs::path ini = GetProgramIniPath().Str();
    // The file has CRLF line ends, spaces around '=', a number with trailing letters and a
    // 1500-character value.
    std::ofstream(ini) << "[Model]\r\nWifi = TRUE\r\nCount=55zz\r\nLong=" << std::string(1500, 'L') << "\r\n";
    char buffer[8] = "unset";
    // Section and key match without regard to case. The call returns 1 both here and when the
    // default is used below. The 8-byte buffer holds "TRUE".
    EXPECT_EQ(GetProgramIniString("model", "WIFI", "FALSE", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "TRUE");
    EXPECT_EQ(GetProgramIniString("Model", "Missing", "dflt", buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "dflt");
    // Count=55zz reads as 55: the leading digits are used and the rest is ignored.
    EXPECT_EQ(GetProgramIniInt("Model", "Count", 7), 55);
    EXPECT_EQ(GetProgramIniInt("Model", "Missing", 7), 7);
    EXPECT_EQ(ReadProgramIniString("Model", "Wifi", ""), "TRUE");
    // Values are cut to 1023 characters, so the 1500-character line comes back shortened.
    EXPECT_EQ(ReadProgramIniString("Model", "Long", ""), std::string(1023, 'L'));
    EXPECT_EQ(ReadProgramIniString("Other", "Wifi", "none"), "none");
    fs::remove(ini);
    // With the file gone, the default comes back, so values are not kept from the earlier reads.
    EXPECT_EQ(ReadProgramIniString("Model", "Wifi", "gone"), "gone");
}

TEST(ProgramUtil, VersionStringsComeFromTheProgramsOwnBlock)
{
    // The test binary's own block must give the constants it was built with. A file without a
    // block and a missing file both give an empty string.
    EXPECT_EQ(GetFileVersionString(GetModulePath()), SXH_VERSION_FILEVERSION);
    EXPECT_EQ(GetLegalCopyrightString(GetModulePath()), SXH_VERSION_LEGALCOPYRIGHT);
    EXPECT_EQ(GetFileVersionString("/etc/hostname"), "");
    EXPECT_EQ(GetLegalCopyrightString("/no/such/file"), "");
}

// The dumps go to the private temporary folder; without one they go nowhere, not to the current
// folder.
TEST(ProgramUtil, TemporaryFilesLiveInThePrivateFolderOrNowhere)
{
    // The folder name includes the process id, so runs in parallel do not share it.
    const fs::path base = fs::temp_directory_path() / ("sxh-programutil-" + std::to_string(getpid()));
    fs::create_directories(base);
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    setenv("TMPDIR", base.c_str(), 1);
    // The private folder is TMPDIR plus sxh480-<uid>. Both calls return it with a trailing slash.
    const fs::path own = base / ("sxh480-" + std::to_string(getuid()));
    EXPECT_EQ(std::string(GetTempFolder()), own.string() + "/");
    EXPECT_EQ(std::string(GetTempFilePath("dump.txt")), own.string() + "/dump.txt");

    // A link planted in place of the private folder: the system names no temporary folder.
    fs::remove(own);
    fs::create_directory(base / "elsewhere");
    // The private folder is replaced by a symlink to another directory. GetTempFolder then returns
    // an empty string, and GetTempFilePath follows it with an empty path.
    fs::create_directory_symlink(base / "elsewhere", own);
    EXPECT_EQ(std::string(GetTempFolder()), "");
    EXPECT_EQ(std::string(GetTempFilePath("dump.txt")), "");

    // TMPDIR is put back as it was, or unset if it was not set, so later tests see the old
    // environment.
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    fs::remove_all(base);
}
