/*
 * Tests the Windows-style file, temp-path, module-path and text calls against POSIX files,
 * checking each return value and the last-error code that follows it. Each test makes its files
 * under a ScratchFolder. The temp-path fixture points TMPDIR at its own scratch folder in SetUp
 * and removes the variable in TearDown, so GetTempPathA resolves beneath that folder. Several
 * checks read GetLastError right after the call, so no other call may be placed between the two.
 */
#include "WinFile.h"

#include "WinFileAccess.h"
#include "WinModule.h"
#include "WinThread.h"
#include "WinTime.h"

#include "ScratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace
{

class TempPathTest : public ::testing::Test
{
protected:
    // TMPDIR is replaced (overwrite flag 1) before each test, so every GetTempPathA in this
    // fixture resolves under m_folder.
    void SetUp() override { setenv("TMPDIR", m_folder.Path().c_str(), 1); }
    void TearDown() override { unsetenv("TMPDIR"); }

    // The private folder the code is expected to use: a per-user folder under TMPDIR whose name
    // carries the uid.
    std::string Expected() const { return m_folder / ("sxh480-" + std::to_string(getuid())); }

    ScratchFolder m_folder;
};

TEST_F(TempPathTest, PrivateFolderWithTrailingSeparator)
{
    char buffer[MAX_PATH];
    // n counts the characters written, without the terminator, and includes the trailing '/'.
    const DWORD n = GetTempPathA(sizeof(buffer), buffer);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(Expected() + "/", std::string(buffer, n));
    struct stat st;
    ASSERT_EQ(0, lstat(Expected().c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);

    // A folder left with a wider mode is narrowed again.
    chmod(Expected().c_str(), 0777);
    // Asking again returns the same length and brings the folder left at 0777 back to 0700.
    EXPECT_EQ(n, GetTempPathA(sizeof(buffer), buffer));
    ASSERT_EQ(0, lstat(Expected().c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);

    // Too small: the size needed, nothing written.
    char small[8];
    std::memset(small, '#', sizeof(small));
    // With 8 bytes of room the call returns n + 1, the size including the terminator, and every
    // byte of small stays '#'.
    EXPECT_EQ(n + 1, GetTempPathA(sizeof(small), small));
    EXPECT_EQ(std::string(8, '#'), std::string(small, 8));
}

TEST_F(TempPathTest, PlantedLinkIsRefused)
{
    std::filesystem::create_directory(m_folder / "elsewhere");
    // A symlink stands where the private folder belongs, and GetTempPathA refuses it with 0 and
    // ERROR_ACCESS_DENIED.
    ASSERT_EQ(0, symlink((m_folder / "elsewhere").c_str(), Expected().c_str()));
    char buffer[MAX_PATH];
    SetLastError(0);
    EXPECT_EQ(0u, GetTempPathA(sizeof(buffer), buffer));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
}

// A link planted in the private folder is not followed, whatever the open asks for; a link elsewhere
// is the user's own choice and is followed.
TEST_F(TempPathTest, ALinkInThePrivateFolderIsNotFollowed)
{
    char buffer[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof(buffer), buffer), 0u);
    const std::string target = m_folder / "target.txt";
    std::ofstream(target) << "keep";
    const std::string planted = std::string(buffer) + "HolmiData.dat";
    ASSERT_EQ(0, symlink(target.c_str(), planted.c_str()));
    // Each disposition that could create, open or truncate must fail on the planted link. A handle
    // that opened anyway is closed, so the loop leaks nothing.
    for (DWORD disposition : {DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS), DWORD(OPEN_EXISTING), DWORD(TRUNCATE_EXISTING)})
    {
        HANDLE file = CreateFileA(planted.c_str(), GENERIC_WRITE, 0, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
        EXPECT_EQ(INVALID_HANDLE_VALUE, file) << "disposition " << disposition;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    std::string kept;
    // Reading back "keep" shows that no open wrote through the link or truncated the target.
    std::ifstream(target) >> kept;
    EXPECT_EQ("keep", kept);

    const std::string chosen = m_folder / "chosen.txt";
    ASSERT_EQ(0, symlink(target.c_str(), chosen.c_str()));
    HANDLE file = CreateFileA(chosen.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

TEST(FileTest, DispositionsAndLastErrors)
{
    ScratchFolder folder;
    const std::string path = folder / "a.bmp";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);

    // Each case gives a path, access and disposition, whether a handle is expected, and the
    // last-error code. A successful open can still set ERROR_ALREADY_EXISTS, as OPEN_ALWAYS and
    // CREATE_ALWAYS do on an existing file.
    struct Case
    {
        std::string path;
        DWORD access, disposition;
        bool opens;
        DWORD error;
    } cases[] = {
        {path, GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS},
        {path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {path, GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
        {folder / "new.bin", GENERIC_ALL, OPEN_ALWAYS, true, ERROR_SUCCESS},
        {folder / "absent.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
        {folder / "no/such/folder.bin", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND},
        {folder.Path(), GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED},
    };
    // A missing intermediate folder gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
    // Opening the folder itself as a file gives ERROR_ACCESS_DENIED.
    for (const auto& c : cases)
    {
        HANDLE h = CreateFileA(c.path.c_str(), c.access, FILE_SHARE_READ, NULL, c.disposition, FILE_ATTRIBUTE_NORMAL, NULL);
        // Read at once, so that the checks cannot overwrite the code first.
        const DWORD error = GetLastError();
        EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE) << c.path << " " << c.disposition;
        EXPECT_EQ(c.error, error) << c.path << " " << c.disposition;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
}

TEST(FileTest, WritableByOthersIsAskedOfTheOpenFileAndAnUnknownAnswerCountsAsWritable)
{
    ScratchFolder folder;
    const std::string path = folder / "codes";
    ScratchFolder::Write(path, "x");
    ASSERT_EQ(0, chmod(path.c_str(), 0640));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    // Mode 0640 gives neither group nor others a write bit, so the answer is FALSE.
    EXPECT_FALSE(SxhIsFileWritableByOthers(file));
    // 0660 adds group write and 0642 adds write for others; either one gives TRUE. The mode
    // changes after the open, so the answer follows the file's current mode through the handle.
    for (mode_t mode : {0660, 0642})
    {
        ASSERT_EQ(0, chmod(path.c_str(), mode));
        EXPECT_TRUE(SxhIsFileWritableByOthers(file)) << std::oct << mode;
    }
    CloseHandle(file);

    // Whatever cannot be looked at may be written by anyone.
    HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
    ASSERT_NE(HANDLE(NULL), event);
    // An event, INVALID_HANDLE_VALUE and NULL are not files: each answers TRUE and sets
    // ERROR_INVALID_HANDLE.
    for (HANDLE notAFile : {event, INVALID_HANDLE_VALUE, HANDLE(NULL)})
    {
        SetLastError(0);
        EXPECT_TRUE(SxhIsFileWritableByOthers(notAFile));
        EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
    }
    CloseHandle(event);
}

TEST(FileTest, ReadWriteSeekCutAndSize)
{
    ScratchFolder folder;
    HANDLE file = CreateFileA((folder / "data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = char(i);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, data, sizeof(data), &done, NULL));
    EXPECT_EQ(100u, done);
    EXPECT_EQ(100u, GetFileSize(file, NULL));
    // 100 - 10 = 90 from the end, then 90 + 5 = 95 from the current position.
    EXPECT_EQ(90u, SetFilePointer(file, -10, NULL, FILE_END));
    EXPECT_EQ(95u, SetFilePointer(file, 5, NULL, FILE_CURRENT));
    // 95 - 200 would go below zero, so the call returns INVALID_SET_FILE_POINTER with
    // ERROR_NEGATIVE_SEEK and the position stays at 95.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(file, -200, NULL, FILE_CURRENT));
    EXPECT_EQ((DWORD)ERROR_NEGATIVE_SEEK, GetLastError());
    EXPECT_EQ(95u, SetFilePointer(file, 0, NULL, FILE_CURRENT)) << "a failed seek moved the position";
    // Cuts the file at the current position, 95, dropping the last 5 bytes written.
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(95u, GetFileSize(file, NULL));

    char back[200];
    SetFilePointer(file, 90, NULL, FILE_BEGIN);
    // From 90 only 5 bytes remain (90 to 94), so the 200-byte read returns 5 and back[4] holds
    // byte 94.
    ASSERT_TRUE(ReadFile(file, back, sizeof(back), &done, NULL));
    EXPECT_EQ(5u, done);
    EXPECT_EQ(94, back[4]);
    ASSERT_TRUE(ReadFile(file, back, sizeof(back), &done, NULL));
    EXPECT_EQ(0u, done); // the end: TRUE with nothing read

    FILETIME written;
    SYSTEMTIME when;
    ASSERT_TRUE(GetFileTime(file, NULL, NULL, &written));
    ASSERT_TRUE(FileTimeToSystemTime(&written, &when));
    SYSTEMTIME now;
    GetSystemTime(&now);
    EXPECT_EQ(now.wYear, when.wYear);
    CloseHandle(file);

    HANDLE readOnly = CreateFileA((folder / "data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
    // A handle opened with GENERIC_READ only refuses writes with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(WriteFile(readOnly, data, 1, &done, NULL));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(readOnly);
}

TEST(FileTest, LockedRangesConflictBetweenHandles)
{
    ScratchFolder folder;
    const std::string path = folder / "locked.bin";
    HANDLE a = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    HANDLE b = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    // a holds bytes 0 to 99. b overlapping at 50 to 59 fails with ERROR_LOCK_VIOLATION, while b at
    // 100 to 109, just past a's range, succeeds.
    ASSERT_TRUE(LockFile(a, 0, 0, 100, 0));
    EXPECT_FALSE(LockFile(b, 50, 0, 10, 0));
    EXPECT_EQ((DWORD)ERROR_LOCK_VIOLATION, GetLastError());
    EXPECT_TRUE(LockFile(b, 100, 0, 10, 0));
    // An unlock must name a locked range exactly: half of a's range fails and the whole of it
    // succeeds, after which b can lock 50 to 59.
    EXPECT_FALSE(UnlockFile(a, 0, 0, 50, 0)); // only a range that was locked
    EXPECT_TRUE(UnlockFile(a, 0, 0, 100, 0));
    EXPECT_TRUE(LockFile(b, 50, 0, 10, 0));
    CloseHandle(a);
    CloseHandle(b);
}

TEST(FileTest, FolderOperationsAndSortedCaseInsensitiveSearch)
{
    ScratchFolder folder;
    for (const char* name : {"send_net2.usb", "SEND_NET1.USB", "send_net10.usb", "send_net.txt", "other.usb"})
        ScratchFolder::Write(folder / name, "x");
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder / "send_net*.usb").c_str(), &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    std::vector<std::string> names{data.cFileName};
    while (FindNextFileA(find, &data))
        names.push_back(data.cFileName);
    EXPECT_TRUE(FindClose(find));
    // Only the .usb names matching send_net* come back, ordered by case-insensitive character
    // comparison rather than by number: "1" before "10" before "2".
    EXPECT_EQ((std::vector<std::string>{"SEND_NET1.USB", "send_net10.usb", "send_net2.usb"}), names);
    // A pattern matching nothing fails at FindFirstFileA with ERROR_FILE_NOT_FOUND instead of
    // starting an empty search.
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA((folder / "*.none").c_str(), &data));
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetLastError());

    char temp[MAX_PATH];
    const UINT unique = GetTempFileNameA(folder.Path().c_str(), "qozz", 0, temp);
    ASSERT_NE(0u, unique);
    const std::string tempName(temp);
    // Only three characters of the prefix are used. The name is the folder, '/', then "qoz", which
    // is folder size + 4 characters.
    EXPECT_EQ(folder.Path() + "/qoz", tempName.substr(0, folder.Path().size() + 4));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp));
    // MoveFileA fails with ERROR_ALREADY_EXISTS when the destination exists. A free destination
    // succeeds, and the old name is gone afterwards.
    EXPECT_FALSE(MoveFileA(temp, (folder / "other.usb").c_str())); // never replaces
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_TRUE(MoveFileA(temp, (tempName + ".txt").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp));
    EXPECT_TRUE(DeleteFileA((tempName + ".txt").c_str()));
    EXPECT_FALSE(DeleteFileA((tempName + ".txt").c_str()));

    EXPECT_TRUE(CreateDirectoryA((folder / "sub").c_str(), NULL));
    EXPECT_FALSE(CreateDirectoryA((folder / "sub").c_str(), NULL));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    // a does not exist, so a/b fails; CreateDirectoryA creates no missing parents.
    EXPECT_FALSE(CreateDirectoryA((folder / "a/b").c_str(), NULL)); // one level only
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA((folder / "sub").c_str()));
}

TEST(PathTest, ModuleFileNameAndSystemFolder)
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(NULL, path, sizeof(path));
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/exe").string(), std::string(path, n));
    char small[6];
    std::memset(small, '#', sizeof(small));
    // With room for 5 bytes, 4 characters and a terminator are written and the return is 5, the
    // buffer size. small[5] is never touched.
    EXPECT_EQ(5u, GetModuleFileNameA(NULL, small, 5));
    EXPECT_EQ(std::string(path, 4), std::string(small));
    EXPECT_EQ('#', small[5]);

    setenv("SXH_SYSTEM_DIR", "/srv/share/", 1);
    // The folder comes from SXH_SYSTEM_DIR with its trailing '/' dropped, which is 10 characters.
    // With the variable unset the folder is /usr/share, also 10.
    EXPECT_EQ(10u, GetWindowsDirectoryA(path, sizeof(path)));
    EXPECT_STREQ("/srv/share", path);
    unsetenv("SXH_SYSTEM_DIR");
    EXPECT_EQ(10u, GetWindowsDirectoryA(path, sizeof(path)));
    EXPECT_STREQ("/usr/share", path);
}

TEST(TextTest, CharacterSteppingIsUtf8Safe)
{
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80/z"; // a, e acute, euro, emoji, '/', z
    const char* p = text;
    std::vector<size_t> steps;
    while (*p)
    {
        // Records the byte offset of each character start. The lead byte sets the length, giving
        // steps of 1, 2, 3, 4 and 1 bytes.
        steps.push_back(size_t(p - text));
        p = CharNextA(p);
    }
    EXPECT_EQ((std::vector<size_t>{0, 1, 3, 6, 10, 11}), steps);
    EXPECT_EQ(p, CharNextA(p)); // never past the terminator
    std::vector<size_t> back;
    for (const char* q = p; q > text;)
    {
        // CharPrevA walks the same offsets backwards and stops at the start of text, never before
        // it.
        q = CharPrevA(text, q);
        back.push_back(size_t(q - text));
    }
    EXPECT_EQ((std::vector<size_t>{11, 10, 6, 3, 1, 0}), back);
    EXPECT_EQ(text, CharPrevA(text, text));
    const char broken[] = "\xE2\x82"; // a cut sequence is stepped over without running past its end
    EXPECT_EQ(broken + 2, CharNextA(broken));
}

TEST(TextTest, WideConversionsRoundTripAndRespectTheBuffer)
{
    const char text[] = "Caf\xC3\xA9 \xF0\x9F\x98\x80";
    // With no output buffer the call returns the size needed in UTF-16 units, terminator included.
    // The ANSI code page decodes these multi-byte sequences, so it behaves as UTF-8 here.
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    EXPECT_EQ(8, wide); // C a f e-acute blank, a surrogate pair, terminator
    std::vector<WCHAR> buffer(wide);
    ASSERT_EQ(wide, MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), wide));
    EXPECT_EQ(0xD83D, buffer[5]);
    // A buffer one unit short returns 0 with ERROR_INSUFFICIENT_BUFFER instead of a cut string.
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), wide - 1));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());

    char back[32];
    // The round trip returns sizeof(text), the original byte count with its terminator, and the
    // same bytes.
    ASSERT_EQ(int(sizeof(text)), WideCharToMultiByte(CP_ACP, 0, buffer.data(), -1, back, sizeof(back), NULL, NULL));
    EXPECT_STREQ(text, back);
    const WCHAR lone[] = {u'x', 0xD800, 0};
    BOOL replaced = FALSE;
    // A lone high surrogate cannot be encoded, so it is replaced and replaced is set to TRUE. The
    // return of 5 counts 'x', three bytes and the terminator.
    ASSERT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, lone, -1, back, sizeof(back), NULL, &replaced));
    EXPECT_TRUE(replaced);
    EXPECT_STREQ("x\xEF\xBF\xBD", back);
}

TEST(TextTest, StringHelpers)
{
    char buffer[8];
    std::memset(buffer, '#', sizeof(buffer));
    // The count 5 includes the terminator: four characters are copied plus '\0' at buffer[4], and
    // buffer[5] is left untouched.
    EXPECT_STREQ("abcd", lstrcpynA(buffer, "abcdefgh", 5));
    EXPECT_EQ('#', buffer[5]);
    EXPECT_EQ(0, lstrlenA(NULL));

    struct Case
    {
        int a, b, c, expected;
    } cases[] = {{10, 96, 72, 13}, {8, 96, 72, 11}, {-8, 96, 72, -11}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {1, 1, 0, -1},
                 {0x7FFFFFFF, 2, 1, -1}};
    // MulDiv rounds to nearest with halves away from zero: 10*96/72 = 13.33 gives 13, 8*96/72 =
    // 10.67 gives 11, 5*1/2 = 2.5 gives 3 and -5 gives -3. A zero divisor, or a result past
    // INT_MAX, gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, MulDiv(c.a, c.b, c.c)) << c.a << "*" << c.b << "/" << c.c;

    std::vector<char> big(2048, '#');
    const std::string longText(3000, 'x');
    // Output stops at 1023 characters plus the terminator at big[1023], though the source has 3000
    // and the buffer holds 2048. big[1024] stays '#'.
    EXPECT_EQ(1023, wsprintfA(big.data(), "%s", longText.c_str()));
    EXPECT_EQ('\0', big[1023]);
    EXPECT_EQ('#', big[1024]);
    // %04x pads each value to four hex digits, so 0x409 and 0x4b0 become the 8-digit key that
    // version-string queries use.
    EXPECT_EQ(24, wsprintfA(big.data(), "\\StringFileInfo\\%04x%04x", 0x409, 0x4b0));
    EXPECT_STREQ("\\StringFileInfo\\040904b0", big.data());
}

} // namespace
