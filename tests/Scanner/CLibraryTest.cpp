/*
 * Exercises CLibrary against modules the platform loads by name: loading and export lookup,
 * handing a module handle over with Attach and Detach, and reading version strings. The version
 * tests show that the strings come only from the running program's own version block, and that a
 * module whose full path does not fit the lookup buffer gets none. The last test steers the system
 * folder through SXH_SYSTEM_DIR, and its Restore guard clears the variable and the folder tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "CLibrary.h"
#include "VersionBlock.h"

TEST(CLibrary, LoadsLooksUpAndHandsOverTheModule)
{
    CLibrary lib;
    HMODULE kernel = lib.Load("kernel32");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(lib.GetProcAddress("IsWow64Process"), nullptr);
    EXPECT_EQ(lib.GetProcAddress("NoSuchExport"), nullptr);

    HMODULE other = LoadLibraryA("Shell32.dll");
    // While a handle is held, Attach keeps it; only after Detach returns it does Attach take the
    // new one.
    EXPECT_TRUE(lib.Attach(other)) << "answers TRUE even when it keeps the old handle";
    EXPECT_EQ(lib.GetHandle(), kernel);
    EXPECT_EQ(lib.Detach(), kernel);
    EXPECT_EQ(lib.GetHandle(), nullptr);
    EXPECT_TRUE(lib.Attach(other));
    EXPECT_EQ(lib.GetHandle(), other);
    // Detach gave the kernel handle back to the caller, which frees it here.
    FreeLibrary(kernel);
}

TEST(CLibrary, VersionStringsComeFromTheProgramOnly)
{
    CLibrary program;
    char buf[64] = "unchanged";
    ASSERT_TRUE(program.GetFileVersion(buf, sizeof buf));
    EXPECT_STREQ(buf, SXH_VERSION_FILEVERSION);
    // A buffer of 8 takes 7 characters and the terminator.
    ASSERT_TRUE(program.GetLegalCopyright(buf, 8));
    EXPECT_EQ(std::strlen(buf), 7u) << "cut to the buffer";

    CLibrary kernel;
    ASSERT_NE(kernel.Load("kernel32"), nullptr);
    std::strcpy(buf, "unchanged");
    EXPECT_FALSE(kernel.GetFileVersion(buf, sizeof buf));
    EXPECT_FALSE(kernel.GetLegalCopyright(buf, sizeof buf));
    EXPECT_STREQ(buf, "unchanged");
}

// A module path that does not fit the lookup's buffer is not looked up cut short: here the cut path
// would name the program itself, whose version block would then be taken for the module's.
TEST(CLibrary, AModulePathLongerThanItsBufferHasNoVersion)
{
    namespace fs = std::filesystem;
    const std::string root = ::testing::TempDir() + "sxh-long-module-path";
    struct Restore
    {
        std::string root;
        ~Restore()
        {
            ::unsetenv("SXH_SYSTEM_DIR");
            fs::remove_all(root);
        }
    } restore{root};
    // Built-in modules live in the system folder: "<folder>/kernel32", 264 characters.
    std::string folder = root;
    // Grows the folder in pieces of at most 100 'd's until it is exactly 255 characters; adding
    // "/kernel32" makes 264, past the 259 characters a MAX_PATH buffer of 260 holds with its
    // terminator.
    while (folder.size() < 255)
        folder += "/" + std::string(std::min<size_t>(100, 254 - folder.size()), 'd');
    ASSERT_EQ(folder.size(), 255u);
    fs::create_directories(folder);
    const std::string cut = folder + "/ker"; // its first 259 characters
    fs::remove(cut);
    // The cut name links to the running program, so looking up the cut path would find the
    // program's version block.
    fs::create_symlink(fs::read_symlink("/proc/self/exe"), cut);
    ::setenv("SXH_SYSTEM_DIR", folder.c_str(), 1);

    CLibrary kernel;
    ASSERT_NE(kernel.Load("kernel32"), nullptr);
    char path[MAX_PATH] = "";
    // GetModuleFileName returns the full buffer size when it had to cut the path.
    EXPECT_EQ(kernel.GetModuleFileName(path, sizeof path), MAX_PATH) << "the path is cut";
    EXPECT_EQ(std::string(path), cut);
    char buf[64] = "unchanged";
    EXPECT_FALSE(kernel.GetFileVersion(buf, sizeof buf));
    EXPECT_FALSE(kernel.GetLegalCopyright(buf, sizeof buf));
    EXPECT_STREQ(buf, "unchanged");
}
