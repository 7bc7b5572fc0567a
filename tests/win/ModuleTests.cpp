/*
 * Tests the module table, loading through dlopen, the program's version block, environment-driven
 * system facts and the large-block allocator. Built-in modules are tables of named exports that
 * tests can register, remove or restore, and the Wow64 answer can be flipped; the fixture's
 * TearDown restores both so no change reaches later tests. Environment variables steer the
 * reported OS version, language and program folders, and tests unset what they set when done.
 * Memory tests check VirtualAlloc and LocalAlloc blocks for residency, zeroing and reuse of kept
 * blocks, with SxhGetKeptMemoryForTest reporting how much is kept.
 */
#include "WinModule.h"

#include "VersionBlock.h"
#include "WinFile.h"
#include "WinThread.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Registered as the export "Answer"; its fixed result 42 shows that a call through GetProcAddress
// reached this function.
int AnswerProc()
{
    return 42;
}

// The FARPROC is converted to void(*)() before the final cast, so each step converts one
// function-pointer type to another.
template <class F> F ProcAs(FARPROC proc)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

class ModuleTest : public ::testing::Test
{
protected:
    // Tests change the module table and the Wow64 answer, which the whole process shares.
    // Restoring both after each test keeps later tests on the built-in state.
    void TearDown() override
    {
        SxhRestoreModulesForTest();
        SxhSetWow64ForTest(TRUE);
    }
};

TEST_F(ModuleTest, BuiltInModulesAreFoundByAnyFormOfTheirName)
{
    const SxhModuleExport exports[] = {{"Answer", SxhExportProc(&AnswerProc)}};
    SxhRegisterModule("DriverToFlintkey.dll", exports, 1);
    // Each form has the same base name but differs in case, extension, or Windows versus POSIX
    // folder, and each one loads the single registered module.
    for (const char* name : {"DriverToFlintkey.dll", "drivertoflintkey", "C:\\Program Files\\Morva Electronics\\Shared Files\\DRIVERTOFLINTKEY.DLL",
                             "/opt/Morva Electronics/DriverToFlintkey.dll"})
    {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(nullptr, module) << name;
        FARPROC proc = GetProcAddress(module, "Answer");
        ASSERT_NE(nullptr, proc);
        EXPECT_EQ(42, ProcAs<int (*)()>(proc)());
        // Module names match regardless of case; export names match only exactly.
        EXPECT_EQ(nullptr, GetProcAddress(module, "answer")) << "export names are case-sensitive";
        EXPECT_TRUE(FreeLibrary(module));
    }
    // Both built-in modules are found without a LoadLibraryA and regardless of case.
    EXPECT_NE(nullptr, GetModuleHandleA("KERNEL32.DLL"));
    EXPECT_NE(nullptr, GetModuleHandleA("Shell32.dll"));
}

TEST_F(ModuleTest, RemovedExportsAndModulesAreNotFoundUntilRestored)
{
    HMODULE kernel = LoadLibraryA("kernel32");
    ASSERT_NE(nullptr, kernel);
    // The pointer is taken once and called again after the flag changes, so the answer is read at
    // each call, not at lookup.
    auto isWow64 = ProcAs<BOOL (*)(HANDLE, PBOOL)>(GetProcAddress(kernel, "IsWow64Process"));
    ASSERT_NE(nullptr, isWow64);
    BOOL wow64 = FALSE;
    EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);
    SxhSetWow64ForTest(FALSE);
    EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);

    // Removing one export leaves the module and its other exports in place. Looking up the removed
    // one gives nullptr with ERROR_PROC_NOT_FOUND.
    SxhRemoveModuleExportForTest("kernel32", "GlobalMemoryStatusEx");
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(kernel, "GlobalMemoryStatusEx"));
    EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
    EXPECT_NE(nullptr, GetProcAddress(kernel, "IsWow64Process"));

    // A removed module is refused by both LoadLibraryA, with ERROR_MOD_NOT_FOUND, and
    // GetModuleHandleA.
    SxhRemoveModuleForTest("Shell32.dll");
    EXPECT_EQ(nullptr, LoadLibraryA("shell32"));
    EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
    EXPECT_EQ(nullptr, GetModuleHandleA("Shell32.dll"));

    // Restoring brings back the removed export, found through the handle taken earlier, and the
    // removed module.
    SxhRestoreModulesForTest();
    EXPECT_NE(nullptr, GetProcAddress(kernel, "GlobalMemoryStatusEx"));
    HMODULE shell = LoadLibraryA("Shell32.dll");
    EXPECT_NE(nullptr, GetProcAddress(shell, "SHGetSpecialFolderPathA"));
    FreeLibrary(shell);
    FreeLibrary(kernel);
}

TEST_F(ModuleTest, MissingModulesFailAndSharedLibrariesLoadThroughDlopen)
{
    SetLastError(0);
    // A name that is neither registered nor a loadable library fails with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(nullptr, LoadLibraryA("WNASPI32-not-registered"));
    EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryExA("/nonexistent/DriverToFlintkey3.dll", NULL, 0));

    // A real shared library loads; its symbols are found, a missing one gives nullptr, and it has
    // a file name and frees like any module.
    HMODULE math = LoadLibraryA("libm.so.6");
    ASSERT_NE(nullptr, math);
    auto cosine = ProcAs<double (*)(double)>(GetProcAddress(math, "cos"));
    ASSERT_NE(nullptr, cosine);
    EXPECT_DOUBLE_EQ(1.0, cosine(0.0));
    EXPECT_EQ(nullptr, GetProcAddress(math, "no_such_symbol_here"));
    char path[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(math, path, sizeof(path)), 0u);
    EXPECT_TRUE(FreeLibrary(math));
}

TEST_F(ModuleTest, OnlyTheProgramHasAVersionBlock)
{
    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, program, sizeof(program)), 0u);
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(program, &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(program, handle, size, block.data()));

    WORD* translation = nullptr;
    UINT length = 0;
    // The translation is 4 bytes, two WORDs (language, then code page), which make up the hex key
    // in each string's path.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length));
    EXPECT_EQ(4u, length);
    char query[64];
    for (const char* name : {"FileVersion", "LegalCopyright"})
    {
        // Builds the path the same way as the wsprintfA key test, so both names are found under
        // the block's own language and code page.
        wsprintfA(query, "\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], name);
        char* value = nullptr;
        ASSERT_TRUE(VerQueryValueA(block.data(), query, reinterpret_cast<LPVOID*>(&value), &length)) << query;
        EXPECT_STREQ(std::strcmp(name, "FileVersion") == 0 ? SXH_VERSION_FILEVERSION : SXH_VERSION_LEGALCOPYRIGHT, value);
    }
    char* value = nullptr;
    // A key not in the block, and a name not stored under the key, both fail.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\04110000\\FileVersion", reinterpret_cast<LPVOID*>(&value), &length));
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\CompanyName", reinterpret_cast<LPVOID*>(&value), &length));

    // A file with no version block, and a path with no file, both give size 0.
    EXPECT_EQ(0u, GetFileVersionInfoSizeA("/bin/sh", &handle));
    EXPECT_EQ(0u, GetFileVersionInfoSizeA("/nonexistent", &handle));
}

TEST(SystemFactsTest, VersionFollowsTheEnvironment)
{
    struct Case
    {
        const char* value;
        DWORD major, minor;
    } cases[] = {{nullptr, 6, 1}, {"5.0", 5, 0}, {"10.0", 10, 0}, {"garbage", 6, 1}, {"5", 6, 1}, {"5.0x", 6, 1}};
    for (const auto& c : cases)
    {
        if (c.value)
            setenv("SXH_OS_VERSION", c.value, 1);
        else
            unsetenv("SXH_OS_VERSION");
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof(info);
        ASSERT_TRUE(GetVersionExA(&info));
        EXPECT_EQ(c.major, info.dwMajorVersion) << (c.value ? c.value : "unset");
        EXPECT_EQ(c.minor, info.dwMinorVersion) << (c.value ? c.value : "unset");
        EXPECT_EQ(VER_PLATFORM_WIN32_NT, info.dwPlatformId);
    }
    unsetenv("SXH_OS_VERSION");
    OSVERSIONINFOA wrong{};
    wrong.dwOSVersionInfoSize = 12;
    // A size of 12 matches no structure and is refused.
    EXPECT_FALSE(GetVersionExA(&wrong));
}

TEST(SystemFactsTest, LanguageIdFromTheLocale)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        LANGID expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x0409},           {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},
        {nullptr, "de_DE.UTF-8", "ja_JP.UTF-8", 0x0407}, {"en_GB.UTF-8@euro", "de_DE", "ja_JP", 0x0809},
        {nullptr, nullptr, "fr_LU.UTF-8", 0x040C},     {nullptr, nullptr, "C.UTF-8", 0x0409},
        {nullptr, nullptr, "xx_YY", 0x0409},
    };
    for (const auto& c : cases)
    {
        // set either writes or clears each variable, so every case sees only the values it lists.
        // LC_ALL wins over LC_MESSAGES, which wins over LANG; unset, "C" and unknown locales all
        // give 0x0409.
        auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_EQ(c.expected, GetUserDefaultLangID()) << (c.lang ? c.lang : "") << " " << (c.messages ? c.messages : "");
    }
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANG");
}

TEST(SystemFactsTest, MemoryStatusAndVirtualAlloc)
{
    MEMORYSTATUSEX status{};
    // The {} initialiser leaves dwLength at zero, and the call checks it and fails.
    EXPECT_FALSE(GlobalMemoryStatusEx(&status)); // dwLength not set
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);

    // 256ull << 20 is 256 MiB. The override shows up in the Ex form and, as SIZE_T, in the older
    // GlobalMemoryStatus.
    SxhSetPhysicalMemoryForTest(256ull << 20);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(256ull << 20, status.ullTotalPhys);
    MEMORYSTATUS old{};
    GlobalMemoryStatus(&old);
    EXPECT_EQ(SIZE_T(256) << 20, old.dwTotalPhys);
    SxhSetPhysicalMemoryForTest(0);

    void* block = VirtualAlloc(NULL, 3 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(nullptr, block);
    std::memset(block, 0x5A, 3 << 20);
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    // Freeing the same block a second time fails.
    EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE));
    // 1 << 62 bytes cannot be had, so the result is nullptr with ERROR_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(nullptr, VirtualAlloc(NULL, SIZE_T(1) << 62, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    EXPECT_EQ((DWORD)ERROR_NOT_ENOUGH_MEMORY, GetLastError());
}

// Pages of [p, p + n) that are in memory now.
size_t ResidentPages(void* p, size_t n)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // One mincore byte per page, rounded up: one page plus one byte needs 2 entries.
    std::vector<unsigned char> in((n + page - 1) / page);
    // A failed mincore is reported as 0 resident pages, the same as none.
    if (mincore(p, n, in.data()) != 0)
        return 0;
    size_t count = 0;
    // Only bit 0 of each entry tells whether that page is resident.
    for (unsigned char c : in)
        count += c & 1;
    return count;
}

// Committed memory arrives whole, zero and already in memory, so that the first write into an image buffer
// pays no fault per page; a reservation alone takes no memory.
TEST(SystemFactsTest, CommittedMemoryIsResidentAndZeroAReservationIsNot)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // 1 MiB, and 5 MiB plus three pages, which is not a whole number of MiB. Both are whole pages,
    // so size / page counts every page exactly.
    for (size_t size : {size_t(1) << 20, (size_t(5) << 20) + 3 * page})
    {
        auto* block = static_cast<BYTE*>(VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(nullptr, block);
        // Every page is resident straight after the commit, before anything touches it.
        EXPECT_EQ(size / page, ResidentPages(block, size)) << size;
        size_t nonZero = 0;
        for (size_t i = 0; i < size; ++i)
            nonZero += block[i] != 0;
        EXPECT_EQ(0u, nonZero) << size;
        EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));

        // A MEM_RESERVE-only block with PAGE_NOACCESS has no resident pages.
        void* reserved = VirtualAlloc(NULL, size, MEM_RESERVE, PAGE_NOACCESS);
        ASSERT_NE(nullptr, reserved);
        EXPECT_EQ(0u, ResidentPages(reserved, size)) << size;
        EXPECT_TRUE(VirtualFree(reserved, 0, MEM_RELEASE));
    }
}

size_t NonZeroBytes(const BYTE* p, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += p[i] != 0;
    return count;
}

// A large block given back serves the next block of its size, from either allocator, and comes back
// zero, however it was left; blocks of another size never find it, and one that misses gives kept
// blocks back, so kept memory cannot pile up beside what is in use.
TEST(SystemFactsTest, LargeBlocksGivenBackServeTheNextOfTheirSizeZeroed)
{
    const size_t size = size_t(3) << 20;
    auto* first = static_cast<BYTE*>(VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, first);
    std::memset(first, 0x5A, size);
    ASSERT_TRUE(VirtualFree(first, 0, MEM_RELEASE));
    auto* again = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size)); // not asked to clear: cleared anyway
    // The freed block was kept and handed out again for the same size, so the address matches.
    ASSERT_EQ(first, again);
    EXPECT_EQ(0u, NonZeroBytes(again, size));
    // VirtualFree refuses the block LocalAlloc handed out, though VirtualAlloc made it first.
    // LocalFree returns nullptr on success.
    EXPECT_FALSE(VirtualFree(again, 0, MEM_RELEASE)); // the other allocator's block
    std::memset(again, 0xA5, size);
    EXPECT_EQ(nullptr, LocalFree(again));

    // Another size: the kept block is not handed out, and kept blocks are given back to make room, so
    // kept and used memory together stay within what they were.
    const ULONGLONG keptBefore = SxhGetKeptMemoryForTest();
    EXPECT_GE(keptBefore, size);
    const size_t other = size_t(5) << 20;
    auto* bigger = static_cast<BYTE*>(VirtualAlloc(NULL, other, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(nullptr, bigger);
    EXPECT_EQ(0u, NonZeroBytes(bigger, other));
    // Example: keptBefore of 3 MiB and other of 5 MiB give a bound of 5 MiB, so no kept memory may
    // remain after the 5 MiB allocation.
    EXPECT_LE(SxhGetKeptMemoryForTest() + other, std::max<ULONGLONG>(keptBefore, other));
    EXPECT_TRUE(VirtualFree(bigger, 0, MEM_RELEASE));

    // Small blocks stay on the C heap.
    void* small = LocalAlloc(LPTR, 100);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(0u, NonZeroBytes(static_cast<BYTE*>(small), 100));
    // VirtualFree refuses a small LocalAlloc block; it goes back through LocalFree.
    EXPECT_FALSE(VirtualFree(small, 0, MEM_RELEASE));
    EXPECT_EQ(nullptr, LocalFree(small));
}

// Under AddressSanitizer a large block is watched as a heap block is: a read past the bytes asked for
// (beyond their last page) or of a block given back and kept is reported.
TEST(SystemFactsTest, ALargeBlockIsWatchedPastItsEndAndWhileItIsKept)
{
#if defined(__SANITIZE_ADDRESS__)
    // The threadsafe style runs each death check in a freshly started copy of the test binary
    // rather than a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t asked = (size_t(1) << 20) + 100; // its mapping is rounded up well past its last page
    // The write lands 4096 bytes past the asked size, beyond the last page holding asked bytes, so
    // AddressSanitizer reports it.
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile BYTE*>(LocalAlloc(LPTR, asked));
            p[asked + 4096] = 1;
        },
        "use-after-poison");
    // A block given back stays poisoned while kept, so a write after VirtualFree is reported even
    // though the memory is still mapped.
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile BYTE*>(VirtualAlloc(NULL, asked, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            VirtualFree(const_cast<BYTE*>(p), 0, MEM_RELEASE);
            p[0] = 1;
        },
        "use-after-poison");
    // The bytes asked for, and the rest of their last page, are the caller's.
    auto* p = static_cast<BYTE*>(LocalAlloc(LPTR, asked));
    ASSERT_NE(nullptr, p);
    std::memset(p, 7, asked);
    // asked + 10 lies in the last page of the asked bytes, so this write is not reported.
    p[asked + 10] = 1;
    EXPECT_EQ(nullptr, LocalFree(p));
#else
    GTEST_SKIP() << "only a sanitizer build watches memory";
#endif
}

TEST(SystemFactsTest, ProgramFilesFolders)
{
    // The trailing '/' is dropped, and both program-files ids give the same folder.
    setenv("SXH_PROGRAM_FILES_DIR", "/tmp/", 1);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(NULL, path, CSIDL_PROGRAM_FILES, FALSE));
    EXPECT_STREQ("/tmp", path);
    ASSERT_TRUE(SHGetSpecialFolderPathA(NULL, path, CSIDL_PROGRAM_FILES_COMMON, FALSE));
    EXPECT_STREQ("/tmp", path);
    // Any other folder id fails.
    EXPECT_FALSE(SHGetSpecialFolderPathA(NULL, path, 0x0005, FALSE));
    unsetenv("SXH_PROGRAM_FILES_DIR");
}

} // namespace
