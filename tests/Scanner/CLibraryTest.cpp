#include <gtest/gtest.h>

#include <cstring>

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
    EXPECT_TRUE(lib.Attach(other)) << "answers TRUE even when it keeps the old handle";
    EXPECT_EQ(lib.GetHandle(), kernel);
    EXPECT_EQ(lib.Detach(), kernel);
    EXPECT_EQ(lib.GetHandle(), nullptr);
    EXPECT_TRUE(lib.Attach(other));
    EXPECT_EQ(lib.GetHandle(), other);
    FreeLibrary(kernel);
}

TEST(CLibrary, VersionStringsComeFromTheProgramOnly)
{
    CLibrary program;
    char buf[64] = "unchanged";
    ASSERT_TRUE(program.GetFileVersion(buf, sizeof buf));
    EXPECT_STREQ(buf, SXH_VERSION_FILEVERSION);
    ASSERT_TRUE(program.GetLegalCopyright(buf, 8));
    EXPECT_EQ(std::strlen(buf), 7u) << "cut to the buffer";

    CLibrary kernel;
    ASSERT_NE(kernel.Load("kernel32"), nullptr);
    std::strcpy(buf, "unchanged");
    EXPECT_FALSE(kernel.GetFileVersion(buf, sizeof buf));
    EXPECT_FALSE(kernel.GetLegalCopyright(buf, sizeof buf));
    EXPECT_STREQ(buf, "unchanged");
}
