/*
 * Tests the pixel and byte routines. These are the lookup tables, the one-bit-per-pixel row
 * operations (pixel 0 is the top bit of the first byte), the byte-order transforms, pixel
 * counting, the handling of null and empty input, and the text helpers. The row routines run as
 * one parameterised suite. Each RowCase holds input bytes, a lambda that runs one routine in place
 * on a copy, and the expected bytes.
 */
#include "PixelRoutines.h"

#include <cstring>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace
{
typedef std::vector<BYTE> Bytes;

TEST(PixelRoutines, TablesFollowTheirRules)
{
    // Reversing 0x1E (00011110) gives 01111000, which is 0x78. Reversing twice gives back the
    // value, and the loop checks this for all 256 bytes.
    EXPECT_EQ(g_abBitReverse[0x01], 0x80);
    EXPECT_EQ(g_abBitReverse[0x1E], 0x78);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(g_abBitReverse[g_abBitReverse[v]], v);
    EXPECT_EQ(g_abBitCount[0x00], 0);
    EXPECT_EQ(g_abBitCount[0xFF], 8);
    EXPECT_EQ(g_abBitCount[0xA5], 4);
    EXPECT_EQ(g_abPixelMask[0], 0x80);
    EXPECT_EQ(g_abPixelMask[7], 0x01);
    // Lead mask n has the top n bits set, for n from 0 to 8. Trail mask n has the low 8−n bits
    // set, for n from 0 to 7.
    EXPECT_EQ((Bytes(g_abLeadMask.begin(), g_abLeadMask.end())),
              (Bytes{0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF}));
    EXPECT_EQ((Bytes(g_abTrailMask.begin(), g_abTrailMask.end())),
              (Bytes{0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01}));
}

struct RowCase
{
    const char* what;
    Bytes in;
    void (*op)(Bytes&);
    Bytes out;
};

// gtest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes.
void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.what;
}

class RowRoutine : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(RowRoutine, Transforms)
{
    RowCase c = GetParam();
    Bytes row = c.in;
    c.op(row);
    EXPECT_EQ(row, c.out) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    PixelRows, RowRoutine,
    ::testing::Values(
        RowCase{"mirror", {0x80, 0x00}, [](Bytes& b) { PxMirrorBitRow(b.data(), b.size()); }, {0x00, 0x01}},
        RowCase{"mirror rows of 2 with stride 3",
                {0x80, 0x03, 0xEE, 0x01, 0x40, 0xEE},
                [](Bytes& b) { PxMirrorBitRows(b.data(), 2, 3, 2); },
                {0xC0, 0x01, 0xEE, 0x02, 0x80, 0xEE}},
        RowCase{"shift left 4",
                {0x0F, 0xF0},
                [](Bytes& b) { PxShiftBitRowsLeft(b.data(), 2, 2, 1, 4); },
                {0xFF, 0x00}},
        // whole bytes first (the last byte keeps its old contents), then the bits with 0 shifted in
        RowCase{"shift left 12",
                {0x12, 0x34, 0x56},
                [](Bytes& b) { PxShiftBitRowsLeft(b.data(), 3, 3, 1, 12); },
                {0x45, 0x65, 0x60}},
        RowCase{"shift two rows left 1",
                {0x81, 0x80, 0x01, 0x01},
                [](Bytes& b) { PxShiftBitRowsLeft(b.data(), 2, 2, 2, 1); },
                {0x03, 0x00, 0x02, 0x02}},
        RowCase{"shift row right 10",
                {0xFF, 0x81, 0x00},
                [](Bytes& b) { PxShiftRow(b.data(), b.size(), 10); },
                {0x00, 0x3F, 0xE0}},
        RowCase{"shift row left 10",
                {0x00, 0x81, 0xFF},
                [](Bytes& b) { PxShiftRow(b.data(), b.size(), -10); },
                {0x07, 0xFC, 0x00}},
        RowCase{"shift row out entirely",
                {0xFF, 0xFF},
                [](Bytes& b) { PxShiftRow(b.data(), 2, -16); },
                {0x00, 0x00}},
        RowCase{"set run 10 from 3",
                {0, 0, 0},
                [](Bytes& b) { PxSetPixelRun(b.data(), 3, 10); },
                {0x1F, 0xF8, 0x00}},
        RowCase{
            "set run inside a byte", {0, 0}, [](Bytes& b) { PxSetPixelRun(b.data(), 9, 3); }, {0x00, 0x70}},
        RowCase{"set run over whole bytes",
                {0, 0, 0, 0},
                [](Bytes& b) { PxSetPixelRun(b.data(), 6, 20); },
                {0x03, 0xFF, 0xFF, 0xC0}},
        RowCase{"clear run 10 from 3",
                {0xFF, 0xFF, 0xFF},
                [](Bytes& b) { PxClearPixelRun(b.data(), 3, 10); },
                {0xE0, 0x07, 0xFF}},
        RowCase{"set column",
                {0, 0, 0, 0, 0, 0},
                [](Bytes& b) { PxSetPixelColumn(b.data(), 2, 3, 9); },
                {0, 0x40, 0, 0x40, 0, 0x40}},
        RowCase{"clear column",
                {0xFF, 0xFF, 0xFF, 0xFF},
                [](Bytes& b) { PxClearPixelColumn(b.data(), 2, 2, 0); },
                {0x7F, 0xFF, 0x7F, 0xFF}},
        RowCase{"reverse bytes",
                {1, 2, 3, 4, 5},
                [](Bytes& b) { PxReverseBytes(b.data(), b.size()); },
                {5, 4, 3, 2, 1}},
        RowCase{"reverse triplets",
                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                [](Bytes& b) { PxReverseTriplets(b.data(), b.size()); },
                {7, 8, 9, 4, 5, 6, 1, 2, 3, 10}},
        RowCase{"reverse chunks of 3",
                {1, 2, 3, 4, 5, 6, 7},
                [](Bytes& b) { PxReverseChunks(b.data(), b.size(), 3); },
                {3, 2, 1, 6, 5, 4, 7}},
        RowCase{"swap words",
                {1, 2, 3, 4, 5},
                [](Bytes& b) { PxSwapWords(b.data(), b.size()); },
                {2, 1, 4, 3, 5}},
        RowCase{"invert past the 8-byte steps",
                {0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF},
                [](Bytes& b) { PxInvert(b.data(), b.size()); },
                {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 0x00}},
        RowCase{"move rows left 1",
                {1, 2, 3, 4, 5, 6},
                [](Bytes& b) { PxMoveRows(b.data(), 3, 2, 3, 1); },
                {2, 3, 3, 5, 6, 6}},
        RowCase{"copy pixels across a byte edge",
                {0xFF, 0x00},
                [](Bytes& b)
                {
                    const BYTE src[2] = {0x0F, 0xA0}; // pixels 4.. are 1111 1010 0000
                    // The seven pixels 1111101 go to destination pixels 5 to 11. Pixels 5 to 7
                    // were already set, and the second byte gets 1101 in its top bits, which is
                    // 0xD0.
                    PxCopyPixels(b.data(), 5, src, 4, 7);
                },
                {0xFF, 0xD0}},
        RowCase{"copy pixels from pixel 0",
                {0x00, 0x00},
                [](Bytes& b)
                {
                    const BYTE src[1] = {0xB0};
                    // No source start is given, so four pixels (1011) are copied from pixel 0 onto
                    // pixels 6 to 9. The result is 0x02 and 0xC0.
                    PxCopyPixels(b.data(), 6, src, 4);
                },
                {0x02, 0xC0}},
        RowCase{"clear under mask",
                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                [](Bytes& b)
                {
                    const BYTE mask[2] = {0x81, 0x40};
                    // Each mask bit stands for one byte. 0x81 marks bytes 0 and 7 and 0x40 marks
                    // byte 9, so those three bytes become 0.
                    PxClearUnderMask(b.data(), mask, 10);
                },
                {0, 2, 3, 4, 5, 6, 7, 0, 9, 0}},
        RowCase{"and, or, xor",
                {0xF0, 0x0F, 0xFF},
                [](Bytes& b)
                {
                    const BYTE a[1] = {0x3C};
                    // Each operation combines one byte with 0x3C: 0xF0 AND gives 0x30, 0x0F OR
                    // gives 0x3F, and 0xFF XOR gives 0xC3.
                    PxAnd(b.data(), a, 1);
                    PxOr(b.data() + 1, a, 1);
                    PxXor(b.data() + 2, a, 1);
                },
                {0x30, 0x3F, 0xC3}}));

TEST(PixelRoutines, CountPixelsStopsAtTheCount)
{
    const BYTE row[2] = {0xFF, 0x80};
    // The row has nine set pixels, so the result equals the count up to 9.
    EXPECT_EQ(PxCountPixels(row, 9), 9u);
    EXPECT_EQ(PxCountPixels(row, 8), 8u);
    EXPECT_EQ(PxCountPixels(row, 3), 3u);
    EXPECT_EQ(PxCountPixels(row, 0), 0u);
    const BYTE tail[2] = {0x00, 0x7F}; // the bits past the count are not counted
    EXPECT_EQ(PxCountPixels(tail, 9), 0u);
}

TEST(PixelRoutines, NullPointersAndEmptyCountsDoNothing)
{
    // Every call below gets a null pointer or a zero count and must return without writing, so b
    // keeps its two values.
    BYTE b[2] = {0x12, 0x34};
    PxCopy(nullptr, b, 2);
    PxCopy(b, nullptr, 2);
    PxReverseBytes(nullptr, 4);
    PxMirrorBitRow(nullptr, 4);
    PxInvert(nullptr, 4);
    PxShiftBitRowsLeft(nullptr, 2, 2, 1, 3);
    PxShiftRow(nullptr, 2, 3);
    PxSetPixelRun(nullptr, 0, 3);
    PxCopyPixels(nullptr, 0, b, 3);
    PxAnd(b, nullptr, 2);
    PxClearUnderMask(b, nullptr, 2);
    EXPECT_EQ(PxCountPixels(nullptr, 8), 0u);
    PxInvert(b, 0);
    PxSetPixelRun(b, 3, 0);
    PxShiftBitRowsLeft(b, 2, 2, 1, 16); // shifting by the whole row leaves it alone
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[1], 0x34);
}

TEST(PixelRoutines, CharacterSearchStepsWholeCharacters)
{
    const char* text = "a/\xC3\xA9/b"; // "a/é/b"
    // PxFindChar returns a pointer to the first match and PxFindLastChar to the last. A byte that
    // occurs only inside a multi-byte character is never matched.
    EXPECT_EQ(PxFindChar(text, '/'), text + 1);
    EXPECT_EQ(PxFindLastChar(text, '/'), text + 4);
    EXPECT_EQ(PxFindChar(text, '\xA9'), nullptr); // a continuation byte is not a character
    EXPECT_EQ(PxFindLastChar("abc", '/'), nullptr);
    EXPECT_EQ(PxFindChar(nullptr, '/'), nullptr);
}

TEST(PixelRoutines, TextCopyAndAppendStayInsideTheBuffer)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_TRUE(PxCopyText(buf, sizeof buf, "abc"));
    EXPECT_STREQ(buf, "abc");
    // "abcdefg" plus its terminator fills all eight bytes, so appending "h" must fail and leave
    // the text as it was.
    EXPECT_TRUE(PxAppendText(buf, sizeof buf, "defg"));
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_FALSE(PxAppendText(buf, sizeof buf, "h"));
    EXPECT_STREQ(buf, "abcdefg");
    // A copy that does not fit still writes size−1 characters and a terminator, so four bytes hold
    // "lon".
    EXPECT_FALSE(PxCopyText(buf, 4, "longer"));
    EXPECT_STREQ(buf, "lon");
}
} // namespace
