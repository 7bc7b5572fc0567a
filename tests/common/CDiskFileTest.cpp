/*
 * Exercises CDiskFile, a file wrapper with Windows-style open parameters, against the real file
 * system inside a CTempFolder. The tests pin down GetFolder's cutting and truncation, the single
 * folder level created on write access, the reset of open parameters on Close, and reads and
 * queries on a closed object, which go through the stored path. The last test checks CutRange,
 * which removes a byte range and moves the tail down. WriteFileBytes and Counting prepare files
 * whose byte values equal their offsets, so shifted contents can be traced.
 */
#include "CDiskFile.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageFileReaders.h"

using imgtest::CTempFolder;
using imgtest::ReadAll;

namespace
{
// ASSERT_TRUE here only returns from this helper, so a failed fopen does not stop the calling test
// by itself.
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Byte i holds i mod 256. Every file in these tests is at most 100 bytes, so each byte tells its
// original offset.
std::vector<unsigned char> Counting(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i);
    return v;
}

// A path with no separator, or with only the leading root one, gives an empty folder. Multibyte
// UTF-8 names pass through unchanged.
TEST(CDiskFile, GetFolderCutsAtTheLastSeparator)
{
    struct
    {
        const char* path;
        const char* folder;
    } const cases[] = {
        {"/tmp/a.bmp", "/tmp"},
        {"a.bmp", ""},
        {"/a.bmp", ""},
        {"dir/sub/x.tif", "dir/sub"},
        {"/tmp/\xC3\xA9/x", "/tmp/\xC3\xA9"},
    };
    for (const auto& c : cases)
    {
        CDiskFile file(c.path);
        char out[64];
        EXPECT_STREQ(file.GetFolder(out, sizeof out), c.folder) << c.path;
    }
    // A default-constructed object has no path and still writes an empty string, overwriting
    // "junk".
    CDiskFile none;
    char out[8] = "junk";
    EXPECT_STREQ(none.GetFolder(out, sizeof out), "");
    CDiskFile longer("/abcdefgh/x");
    // A size of 5 leaves room for 4 characters and the terminator.
    EXPECT_STREQ(longer.GetFolder(out, 5), "/abc"); // cut to the buffer, never past it
}

// Only write access creates a missing parent folder, and only one level: with both x and y
// missing, the open fails.
TEST(CDiskFile, WriteAccessCreatesOneMissingFolderLevel)
{
    CTempFolder dir;
    CDiskFile reader;
    reader.SetDesiredAccess(GENERIC_READ);
    EXPECT_EQ(reader.Open((dir / "r/a.dat").c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "r")); // reading creates nothing

    CDiskFile writer;
    ASSERT_NE(writer.Open((dir / "w/a.dat").c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "w"));
    EXPECT_EQ(writer.Write("abc", 3), 3u);
    writer.Close();

    CDiskFile deep;
    EXPECT_EQ(deep.Open((dir / "x/y/a.dat").c_str()), nullptr); // one level only
}

// CREATE_NEW refuses an existing file. After Close, every parameter is back to its default, so the
// next Open uses OPEN_ALWAYS with read and write access and can append: 4 bytes plus 1.
TEST(CDiskFile, CloseRestoresTheDefaultOpenParameters)
{
    CTempFolder dir;
    const std::string path = dir / "p.dat";
    WriteFileBytes(path, Counting(4));
    CDiskFile file;
    file.SetDesiredAccess(GENERIC_READ);
    file.SetCreationDisposition(CREATE_NEW);
    EXPECT_EQ(file.Open(path.c_str()), nullptr); // the file exists
    file.Close();
    EXPECT_EQ(file.GetDesiredAccess(), GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(file.GetShareMode(), DWORD(FILE_SHARE_READ));
    EXPECT_EQ(file.GetCreationDisposition(), DWORD(OPEN_ALWAYS));
    EXPECT_EQ(file.GetFlagsAndAttributes(), DWORD(FILE_ATTRIBUTE_NORMAL));
    ASSERT_NE(file.Open(path.c_str()), nullptr); // open always, read and write
    EXPECT_EQ(file.Seek(0, FILE_END), 4u);
    EXPECT_EQ(file.Write("z", 1), 1u);
    file.Close();
    EXPECT_EQ(ReadAll(path).size(), 5u);
}

// Without an open handle, Read, GetSize and GetFileTime go through the stored path. A missing path
// gives 0 or nullptr and creates nothing.
TEST(CDiskFile, ClosedObjectReadsAndQueriesThroughTheirPath)
{
    CTempFolder dir;
    CDiskFile missing((dir / "none.dat").c_str());
    char buf[8];
    EXPECT_EQ(missing.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.GetFileTime(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.dat"));
    CDiskFile noPath;
    EXPECT_EQ(noPath.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(noPath.GetFileTime(), nullptr);

    const std::string path = dir / "some.dat";
    WriteFileBytes(path, Counting(20));
    CDiskFile closed(path.c_str());
    // Each closed Read starts at offset 0 again, so the second read of 4 bytes returns bytes 0..3,
    // not 4..7.
    EXPECT_EQ(closed.Read(buf, 4), 4u);
    EXPECT_EQ(buf[3], 3);
    EXPECT_EQ(closed.Read(buf, 4), 4u);
    EXPECT_EQ(buf[0], 0); // every closed read starts at the beginning
    EXPECT_EQ(closed.GetSize(), 20u);
    EXPECT_FALSE(closed.IsOpen());
    const SYSTEMTIME* t = closed.GetFileTime();
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->wYear, 2020);

    ASSERT_NE(closed.Open(path.c_str()), nullptr);
    EXPECT_EQ(closed.GetSize(), 20u);
    EXPECT_NE(closed.GetFileTime(), nullptr);
    // Once open, the position is kept: seeking to 5 and reading 2 bytes leaves it at 7.
    EXPECT_EQ(closed.Seek(5, FILE_BEGIN), 5u);
    EXPECT_EQ(closed.Read(buf, 2), 2u);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(closed.GetPosition(), 7u);
    EXPECT_TRUE(closed.Lock(0, 10));
    EXPECT_TRUE(closed.Unlock(0, 10));
    EXPECT_TRUE(closed.Flush());
}

TEST(CDiskFile, CutRangeRemovesBytesAndMovesTheTail)
{
    CTempFolder dir;
    struct
    {
        LONG offset;
        DWORD length, method;
        size_t left;
        LONG pos;
    } const cases[] = {
        {10, 5, FILE_BEGIN, 95, 95},  // the tail 15..99 moves to 10
        {-20, 5, FILE_END, 95, 95},   // from the end: removes 80..84
        {90, 50, FILE_BEGIN, 90, 90}, // a length past the end cuts there
        {0, 100, FILE_BEGIN, 0, 0},
        {120, 5, FILE_BEGIN, 100, 120}, // beyond the end: nothing to remove, the file does not grow
    };
    for (const auto& c : cases)
    {
        const std::string path = dir / "cut.dat";
        const auto before = Counting(100);
        WriteFileBytes(path, before);
        CDiskFile file;
        ASSERT_NE(file.Open(path.c_str()), nullptr);
        LONG pos = file.CutRange(c.offset, c.length, c.method);
        file.Close();
        const auto after = ReadAll(path);
        ASSERT_EQ(after.size(), c.left) << c.offset;
        EXPECT_EQ(pos, c.pos) << c.offset;
        // The absolute start of the cut: FILE_END with -20 on 100 bytes gives 80.
        const size_t start = c.method == FILE_END ? size_t(100 + c.offset) : size_t(c.offset);
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i], i < start ? before[i] : before[i + c.length]) << c.offset << " byte " << i;
    }
}
} // namespace
