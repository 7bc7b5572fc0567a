/*
 * Tests CMsgBuffer, the byte array that travels through the message queue as a type-5 message. It
 * checks big-endian field access of one to four bytes, where a field not wholly inside the array
 * reads 0 and writes nothing, along with fill, copy-in, sum, rounded averages, per-column averages
 * over whole rows, byte-pair swapping, equality and saving to a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CMsgBuffer.h"

namespace
{
std::vector<BYTE> Bytes(const CMsgBuffer& b)
{
    return b.Vector();
}

// Builds a file name unique to the current test inside the test temp folder, so tests do not share
// files.
std::string TempPath(const char* name)
{
    return ::testing::TempDir() + name + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}
} // namespace

TEST(CMsgBuffer, ConstructsEmptyOrZeroedAndIsDataMessage)
{
    CMsgBuffer empty;
    EXPECT_EQ(empty.GetSize(), 0);
    CMsgBuffer b(6);
    EXPECT_EQ(Bytes(b), std::vector<BYTE>(6, 0));
    EXPECT_EQ(b.GetType(), 5);

    // A consumer gets the message part and recovers the buffer from it.
    auto* heap = new CMsgBuffer(3);
    heap->SetByte(2, 0x5A);
    std::unique_ptr<CMessage> msg(heap);
    ASSERT_EQ(msg->GetType(), 5);
    EXPECT_EQ(static_cast<CMsgBuffer*>(msg.get())->GetByte(2), 0x5A);
}

TEST(CMsgBuffer, BigEndianSettersAndGettersByteForByte)
{
    struct Case
    {
        int width;
        int offset;
        DWORD value;
        std::vector<BYTE> expected; // the whole 10-byte buffer
        DWORD readBack;
    };
    // Each value is written at its width and offset into a zeroed 10-byte buffer, keeping only its
    // low bytes with the most significant first: 0x12345678 as three bytes at 6 gives 34 56 78 and
    // reads back 0x345678.
    const Case cases[] = {
        {1, 0, 0x1AB, {0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0xAB},
        {2, 1, 0x1234, {0, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0}, 0x1234},
        {2, 8, 0xABCDEF, {0, 0, 0, 0, 0, 0, 0, 0, 0xCD, 0xEF}, 0xCDEF},
        {3, 6, 1000, {0, 0, 0, 0, 0, 0, 0x00, 0x03, 0xE8, 0}, 1000},
        {3, 6, 0x12345678, {0, 0, 0, 0, 0, 0, 0x34, 0x56, 0x78, 0}, 0x345678},
        {4, 2, 0x89ABCDEF, {0, 0, 0x89, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0}, 0x89ABCDEF},
        {4, 6, 0x01020304, {0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, 0x01020304},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " offset " << c.offset);
        CMsgBuffer b(10);
        DWORD got = 0;
        switch (c.width)
        {
        case 1:
            b.SetByte(c.offset, BYTE(c.value));
            got = b.GetByte(c.offset);
            break;
        case 2:
            b.SetWord(c.offset, WORD(c.value));
            got = b.GetWord(c.offset);
            break;
        case 3:
            b.SetTriByte(c.offset, c.value);
            got = b.GetTriByte(c.offset);
            break;
        case 4:
            b.SetDWord(c.offset, c.value);
            got = b.GetDWord(c.offset);
            break;
        }
        EXPECT_EQ(Bytes(b), c.expected);
        EXPECT_EQ(got, c.readBack);
    }
}

TEST(CMsgBuffer, AccessOutsideTheArrayReadsZeroAndWritesNothing)
{
    CMsgBuffer b(4);
    b.Fill(0xFF);
    const std::vector<BYTE> all(4, 0xFF);
    // Fields that start inside but end outside, and fields wholly outside.
    EXPECT_EQ(b.GetByte(4), 0);
    EXPECT_EQ(b.GetByte(-1), 0);
    EXPECT_EQ(b.GetWord(3), 0);
    EXPECT_EQ(b.GetTriByte(2), 0u);
    EXPECT_EQ(b.GetDWord(1), 0u);
    // A DWORD at 0 fits the four bytes exactly and reads all of them.
    EXPECT_EQ(b.GetDWord(0), 0xFFFFFFFFu);
    b.SetByte(4, 0);
    b.SetByte(-1, 0);
    b.SetWord(3, 0);
    b.SetTriByte(2, 0);
    b.SetDWord(1, 0);
    EXPECT_EQ(Bytes(b), all);

    CMsgBuffer empty;
    EXPECT_EQ(empty.GetDWord(0), 0u);
    empty.SetWord(0, 1);
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(CMsgBuffer, FillSetDataAndSum)
{
    CMsgBuffer b(3);
    b.Fill(7);
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{7, 7, 7}));
    const BYTE src[] = {0xFF, 0xFF, 0x02, 0x10, 0x00};
    b.SetData(src, 5);
    EXPECT_EQ(Bytes(b), std::vector<BYTE>(std::begin(src), std::end(src)));
    // 0xFF + 0xFF + 0x02 + 0x10 = 0x210.
    EXPECT_EQ(b.GetSum(), 0x210u);
    // A length of 0 empties the buffer.
    b.SetData(src, 0);
    EXPECT_EQ(b.GetSize(), 0);
    EXPECT_EQ(b.GetSum(), 0u);
}

TEST(CMsgBuffer, AverageRoundsHalfUpAndIsZeroWhenEmpty)
{
    struct Case
    {
        std::vector<BYTE> data;
        int average;
    };
    const Case cases[] = {
        {{}, 0},
        {{1, 2}, 2},    // 1.5 rounds up
        {{1, 1, 2}, 1}, // 1.33 rounds down
        {{255, 255, 254}, 255},
    };
    for (const Case& c : cases)
    {
        CMsgBuffer b;
        b.SetData(c.data.data(), int(c.data.size()));
        EXPECT_EQ(b.GetAverage(), c.average) << c.data.size() << " bytes";
    }
}

TEST(CMsgBuffer, ColumnAveragesUseWholeRowsOnly)
{
    // Two rows of 4 and 2 bytes that do not make a row; the tail must not count.
    const BYTE src[] = {10, 20, 30, 255, 11, 20, 33, 0, 200, 200};
    CMsgBuffer b;
    b.SetData(src, 10);
    CByteArray out;
    out.SetSize(4);
    b.GetColumnAverages(out);
    // Columns average the two whole rows, rounding half up: (30 + 33) / 2 = 31.5 gives 32 and (255
    // + 0) / 2 = 127.5 gives 128, and the 200s are left out.
    EXPECT_EQ(out.Vector(), (std::vector<BYTE>{11, 20, 32, 128}));

    CByteArray wide;
    wide.SetSize(11);
    for (int i = 0; i < 11; ++i)
        wide[i] = 0xEE;
    // An output of 11 is wider than the 10 data bytes, so there is no whole row and the output is
    // left untouched.
    b.GetColumnAverages(wide);
    EXPECT_EQ(wide.Vector(), std::vector<BYTE>(11, 0xEE));

    CByteArray none;
    // An empty output stays empty.
    b.GetColumnAverages(none);
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(CMsgBuffer, SwapWordBytesLeavesAnOddLastByte)
{
    const BYTE src[] = {1, 2, 3, 4, 5};
    CMsgBuffer b;
    b.SetData(src, 5);
    b.SwapWordBytes();
    EXPECT_EQ(Bytes(b), (std::vector<BYTE>{2, 1, 4, 3, 5}));
    CMsgBuffer empty;
    empty.SwapWordBytes();
    EXPECT_EQ(empty.GetSize(), 0);
}

TEST(CMsgBuffer, EqualityNeedsSameSizeAndBytes)
{
    const BYTE src[] = {1, 2, 3};
    CMsgBuffer a, prefix, same, other;
    a.SetData(src, 3);
    prefix.SetData(src, 2);
    same.SetData(src, 3);
    other.SetData(src, 3);
    other.SetByte(2, 9);
    EXPECT_TRUE(a == same);
    EXPECT_FALSE(a != same);
    EXPECT_TRUE(a != prefix);
    EXPECT_TRUE(prefix != a);
    EXPECT_TRUE(a != other);
    // Two empty buffers are equal.
    EXPECT_TRUE(CMsgBuffer() == CMsgBuffer());
}

TEST(CMsgBuffer, SaveToFileTruncatesAndSkipsAnUnopenableFile)
{
    const std::string path = TempPath("msgbuffer_save_");
    {
        std::ofstream old(path, std::ios::binary);
        old << "a much longer old content";
    }
    const BYTE src[] = {0, 0xFF, 0x0A, 0x0D};
    CMsgBuffer b;
    b.SetData(src, 4);
    // Saving rewrites the file from the start, so the longer old content is gone and bytes such as
    // 0A and 0D are written unchanged.
    b.SaveToFile(path.c_str());
    std::ifstream in(path, std::ios::binary);
    std::vector<char> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, (std::vector<char>{0, char(0xFF), 0x0A, 0x0D}));
    std::remove(path.c_str());

    const std::string bad = TempPath("no_such_folder_") + "/x.dat";
    // A path in a folder that does not exist cannot be opened; SaveToFile returns without throwing
    // and no file appears.
    b.SaveToFile(bad.c_str());
    EXPECT_FALSE(std::ifstream(bad).good());
}
