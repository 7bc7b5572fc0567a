#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "CScannerZelto.h"
#include "LineUtilities.h"

namespace
{
void Fill(CMemoryBlock& block, const std::vector<BYTE>& bytes)
{
    ASSERT_TRUE(block.Assign(bytes.data(), bytes.size()));
}

std::vector<BYTE> Bytes(const CMemoryBlock& block)
{
    return std::vector<BYTE>(block.GetData(), block.GetData() + block.GetSize());
}

// n samples at `before` up to the line `at`, then `after`.
std::vector<BYTE> Step(int n, int at, BYTE before, BYTE after)
{
    std::vector<BYTE> v(size_t(n), after);
    for (int i = 0; i < at && i < n; ++i)
        v[size_t(i)] = before;
    return v;
}

std::string TempPath(const char* name)
{
    return ::testing::TempDir() + name + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}
} // namespace

TEST(BinarizeLine, OneBitPerSampleMostSignificantFirst)
{
    struct Case
    {
        std::vector<BYTE> in;
        BYTE threshold;
        std::vector<BYTE> want;
    } cases[] = {
        // A ninth sample starts a second byte at its top bit.
        {{9, 0, 9, 0, 0, 0, 0, 9, 9}, 9, {0xA1, 0x80}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {0xFF, 0x80}},
        {{255, 254, 1, 200, 3}, 255, {0x80}},
        {{10, 20, 30}, 31, {0x00}},
        {{8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7}, 8, {0xAA, 0xAA}},
        {{}, 1, {}},
    };
    for (const Case& c : cases)
    {
        CMemoryBlock in, out;
        if (!c.in.empty())
            Fill(in, c.in);
        Fill(out, {0xFF, 0xFF, 0xFF, 0xFF}); // old contents must not survive
        ASSERT_EQ(BinarizeLine(out, c.threshold, in), 1);
        EXPECT_EQ(Bytes(out), c.want)
            << "threshold " << int(c.threshold) << ", " << c.in.size() << " samples";

        if (c.in.empty())
            continue;
        CMemoryBlock same;
        Fill(same, c.in);
        ASSERT_EQ(BinarizeLine(c.threshold, same), 1);
        EXPECT_EQ(Bytes(same), c.want);
    }
}

TEST(BinarizeLine, InPlaceFailureLeavesTheBlock)
{
    // An empty block gives nothing to fill: the form answers 0 and the block stays as it was.
    CMemoryBlock empty;
    EXPECT_EQ(BinarizeLine(BYTE(1), empty), 0);
    EXPECT_EQ(empty.GetSize(), 0u);

    // The out-of-place form given one block for both binarises in place instead of reading
    // freed bytes.
    CMemoryBlock block;
    Fill(block, {1, 0, 1, 0, 1, 0, 1, 0, 1});
    ASSERT_EQ(BinarizeLine(block, 1, block), 1);
    EXPECT_EQ(Bytes(block), (std::vector<BYTE>{0xAA, 0x80}));
}

TEST(EdgeSearch, FindsTheStepFromEachEnd)
{
    // Columns of 100 lines with one step of the given levels at line 40 or 60.
    struct Case
    {
        const char* name;
        std::vector<BYTE> column;
        bool top;
        int type, threshold, start, span;
        int want;
    } cases[] = {
        // Top searches answer the first line of the new level.
        {"dark to bright, rising", Step(100, 40, 20, 200), true, EDGE_RISING, 20, 2, 2, 40},
        {"bright to dark, falling", Step(100, 40, 200, 20), true, EDGE_FALLING, 20, 2, 2, 40},
        {"wider span", Step(100, 40, 200, 20), true, EDGE_FALLING, 20, 5, 5, 40},
        {"wrong polarity", Step(100, 40, 20, 200), true, EDGE_FALLING, 20, 2, 2, 0},
        {"step equal to the threshold", Step(100, 40, 120, 100), true, EDGE_FALLING, 20, 2, 2, 0},
        {"step one above the threshold", Step(100, 40, 121, 100), true, EDGE_FALLING, 20, 2, 2, 40},
        {"step inside the start margin", Step(100, 20, 200, 20), true, EDGE_FALLING, 20, 30, 2, 0},
        {"unknown type", Step(100, 40, 200, 20), true, 2, 20, 2, 2, 0},
        // Bottom searches answer the lines after the edge, less one.
        {"bright to dark at the bottom", Step(100, 60, 200, 20), false, EDGE_RISING, 20, 2, 2, 39},
        {"dark to bright at the bottom", Step(100, 60, 20, 200), false, EDGE_FALLING, 50, 30, 2, 39},
        {"bottom wrong polarity", Step(100, 60, 20, 200), false, EDGE_RISING, 20, 2, 2, 0},
        {"bottom step inside the margin", Step(100, 90, 20, 200), false, EDGE_FALLING, 20, 30, 2, 0},
        // Too short for two spans, or a start that would read before the column.
        {"column of 2 span + 0", Step(4, 2, 200, 20), true, EDGE_FALLING, 20, 2, 2, 0},
        {"start below the span", Step(100, 40, 200, 20), true, EDGE_FALLING, 20, 1, 2, 0},
        {"bottom start below the span", Step(100, 60, 200, 20), false, EDGE_RISING, 20, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        CMemoryBlock column;
        Fill(column, c.column);
        const int got = c.top ? SearchTopEdge(column, c.type, c.threshold, c.start, c.span)
                              : SearchBtmEdge(column, c.type, c.threshold, c.start, c.span);
        EXPECT_EQ(got, c.want) << c.name;
    }
    CMemoryBlock none;
    EXPECT_EQ(SearchTopEdge(none, EDGE_FALLING, 20, 2, 2), 0);
    EXPECT_EQ(SearchBtmEdge(none, EDGE_RISING, 20, 2, 2), 0);
}

TEST(EdgeSearch, PairsAverageTowardZero)
{
    CMemoryBlock left, right, flat;
    Fill(left, Step(100, 41, 200, 20));
    Fill(right, Step(100, 44, 200, 20));
    Fill(flat, std::vector<BYTE>(100, 128));
    EXPECT_EQ(SearchTopEdgePair(left, right, EDGE_FALLING, EDGE_FALLING, 20, 2, 2), 42);
    // A column without an edge counts 0: the pair gives half the one edge found.
    EXPECT_EQ(SearchTopEdgePair(left, flat, EDGE_FALLING, EDGE_FALLING, 20, 2, 2), 20);

    CMemoryBlock bl, br;
    Fill(bl, Step(100, 60, 200, 20)); // 39 from the end
    Fill(br, Step(100, 62, 200, 20)); // 37
    EXPECT_EQ(SearchBtmEdgePair(bl, br, EDGE_RISING, EDGE_RISING, 20, 2, 2), 38);
    EXPECT_EQ(SearchBtmEdgePair(bl, flat, EDGE_RISING, EDGE_RISING, 20, 2, 2), 19);
}

TEST(SaveColumnText, OneDecimalLinePerSample)
{
    CMemoryBlock column;
    Fill(column, {0, 7, 255, 100});
    const std::string path = TempPath("column_");
    ASSERT_TRUE(SaveColumnText(path.c_str(), column));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0\r\n7\r\n255\r\n100\r\n");
    // A second save replaces the file.
    Fill(column, {1});
    ASSERT_TRUE(SaveColumnText(path.c_str(), column));
    std::ifstream again(path, std::ios::binary);
    std::stringstream text2;
    text2 << again.rdbuf();
    EXPECT_EQ(text2.str(), "1\r\n");
    std::remove(path.c_str());

    EXPECT_FALSE(SaveColumnText((TempPath("no_such_folder_") + "/x.txt").c_str(), column));
}

TEST(ScannerLineBlocks, LineToPixelInterleavesThePlanesOfEachSide)
{
    CScannerZelto scanner;
    // Two lines of 2 pixels per side, stride 40 bytes (20 words); the planes hold R, G, B.
    const int stride = 40;
    for (BOOL duplex : {FALSE, TRUE})
    {
        scanner.bDuplex = duplex;
        const int sides = duplex ? 2 : 1;
        std::vector<WORD> in(40, 0), out(40, 0xEEEE);
        for (int y = 0; y < 2; ++y)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 2 * sides; ++i) // front pixels, then back pixels, of plane c
                    in[size_t(y * 20 + c * 2 * sides + i)] = WORD(1000 * y + 100 * c + i);
        scanner.LineToPixel(out.data(), in.data(), stride, 2, 2);
        for (int y = 0; y < 2; ++y)
        {
            for (int p = 0; p < 2 * sides; ++p) // front pixel 0, 1, then back pixel 0, 1
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(out[size_t(y * 20 + 3 * p + c)], 1000 * y + 100 * c + p)
                        << "duplex " << duplex << " line " << y << " pixel " << p << " colour " << c;
            // Bytes beyond the converted pixels of each line stay untouched.
            EXPECT_EQ(out[size_t(y * 20 + 6 * sides)], 0xEEEE);
        }
    }
}

// Planes wider than the triplets taken (the front pixels of a duplex line): each triplet takes its
// own sample of every plane and nothing past the count is written.
TEST(ScannerLineBlocks, PlanesToTripletsTakesTheFirstSamplesOfWiderPlanes)
{
    const std::vector<WORD> in = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    std::vector<WORD> out(8, 0xEEEE);
    PlanesToTriplets(out.data(), in.data(), 2, 4);
    EXPECT_EQ(out, (std::vector<WORD>{10, 20, 30, 11, 21, 31, 0xEEEE, 0xEEEE}));
}

TEST(ScannerLineBlocks, ColourGapAlignmentTakesRedAndGreenFromLaterLines)
{
    CScannerZelto scanner;
    scanner.wYResolution = 300;                   // colour gap of 2 lines
    const int lines = 10, count = 6, stride = 16; // 2 triplets, 4 bytes of padding
    auto make = [&]
    {
        std::vector<WORD> block(size_t(lines * stride / 2), 0);
        for (int y = 0; y < lines; ++y)
            for (int i = 0; i < count; ++i)
                block[size_t(y * stride / 2 + i)] = WORD(100 * y + i);
        return block;
    };
    std::vector<WORD> block = make();
    int n = lines;
    scanner.AlignColorBlock(block.data(), &n, stride, count, FALSE);
    EXPECT_EQ(n, 8);
    for (int y = 0; y < lines; ++y)
        for (int k = 0; k < 2; ++k)
        {
            const WORD* t = &block[size_t(y * stride / 2 + 3 * k)];
            const bool aligned = y < lines - 4;
            EXPECT_EQ(t[0], aligned ? 100 * (y + 4) + 3 * k : 100 * y + 3 * k) << "line " << y;
            EXPECT_EQ(t[1], aligned ? 100 * (y + 2) + 3 * k + 1 : 100 * y + 3 * k + 1) << "line " << y;
            EXPECT_EQ(t[2], 100 * y + 3 * k + 2) << "line " << y;
        }

    std::vector<WORD> kept = make();
    n = lines;
    scanner.AlignColorBlock(kept.data(), &n, stride, count, TRUE);
    EXPECT_EQ(n, lines);
    EXPECT_EQ(kept, make());
}

// Triplets wider than a line run on into the next lines: the bound is the block's end, not the line's.
TEST(ScannerLineBlocks, ColourGapAlignmentOfTripletsWiderThanALineStaysInsideTheBlock)
{
    CScannerZelto scanner;
    scanner.wYResolution = 300;                  // colour gap of 2 lines
    const int lines = 10, stride = 8, count = 9; // 3 triplets over 18 bytes of each 8-byte line
    std::vector<WORD> block(size_t(lines * stride / 2));
    std::iota(block.begin(), block.end(), WORD(0));
    int n = lines;
    scanner.AlignColorBlock(block.data(), &n, stride, count, FALSE);
    EXPECT_EQ(n, 8);
    // The last aligned line starts at word 20: red comes from 16 words on, green from 8 words on,
    // and the third red, 16 words past word 26, would lie past the block's 40 words.
    EXPECT_EQ(block[20], 36);
    EXPECT_EQ(block[24], 32);
    EXPECT_EQ(block[27], 35);
    EXPECT_EQ(block[26], 26);
}
