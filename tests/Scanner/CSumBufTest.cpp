// Sum buffers: accumulation, arithmetic against shorter buffers, wide totals, the bin distribution
// of resizing, splits and joins, and the text and table files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CFile.h"
#include "CInvalidArgException.h"
#include "CSumBuf.h"
#include "CSumBufList.h"

namespace
{
// Sets the cells through Vector() and then the line count; the two are independent, so either can
// be chosen freely.
CSumBuf Buf(const std::vector<UINT>& cells, int lines = 0)
{
    CSumBuf b;
    b.Vector() = cells;
    b.SetLineCount(lines);
    return b;
}

// Exactly as many cells as given, so a read past the end leaves the heap block.
CSumBuf Exact(const std::vector<UINT>& cells, int lines = 0)
{
    CSumBuf b(int(cells.size()));
    std::copy(cells.begin(), cells.end(), b.GetData());
    b.SetLineCount(lines);
    return b;
}

std::vector<UINT> Cells(const CSumBuf& b)
{
    return b.Vector();
}

// Gives n consecutive values starting at from; for example, Iota(3, 10) gives {10, 11, 12}.
std::vector<UINT> Iota(int n, UINT from = 0)
{
    std::vector<UINT> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        v[size_t(i)] = from + UINT(i);
    return v;
}

// Lengths of the runs of equal neighbours.
std::vector<int> Runs(const std::vector<UINT>& v)
{
    // For example, {1, 1, 2, 2, 2, 1} gives {2, 3, 1}. The resize tests use this to count how many
    // copies of each distinct source cell an output holds.
    std::vector<int> runs;
    for (size_t i = 0; i < v.size(); i++)
        if (i == 0 || v[i] != v[i - 1])
            runs.push_back(1);
        else
            runs.back()++;
    return runs;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TempPath(const char* name)
{
    // The name includes the test's name, so tests that share the temp dir do not overwrite each
    // other's files.
    return ::testing::TempDir() + "sumbuf_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}
} // namespace

TEST(CSumBufTest, LineCountTravelsWithCopiesSplitsAndRanges)
{
    // Copies, assignment, splits and ranges all carry the source line count 7, while the size
    // constructor and Clear set the cells and the count to zero.
    CSumBuf src = Buf(Iota(6, 10), 7);
    CSumBuf copy(src);
    CSumBuf assigned;
    assigned = src;
    EXPECT_EQ(Cells(src), Cells(copy));
    EXPECT_EQ(7, copy.GetLineCount());
    EXPECT_EQ(7, assigned.GetLineCount());

    CSumBuf front, back, range;
    // The six cells split at the middle: cells 0-2 go to front and cells 3-5 go to back.
    src.SplitFrontBack(front, back);
    // The arguments are a start and an exclusive end: cells 1 and 2, which hold 11 and 12.
    src.CopyRange(range, 1, 3);
    EXPECT_EQ((std::vector<UINT>{10, 11, 12}), Cells(front));
    EXPECT_EQ((std::vector<UINT>{13, 14, 15}), Cells(back));
    EXPECT_EQ((std::vector<UINT>{11, 12}), Cells(range));
    EXPECT_EQ(7, front.GetLineCount());
    EXPECT_EQ(7, back.GetLineCount());
    EXPECT_EQ(7, range.GetLineCount());

    CSumBuf fresh(4);
    EXPECT_EQ((std::vector<UINT>{0, 0, 0, 0}), Cells(fresh));
    EXPECT_EQ(0, fresh.GetLineCount());
    src.Clear();
    EXPECT_EQ(std::vector<UINT>(6, 0), Cells(src));
    EXPECT_EQ(0, src.GetLineCount());
}

TEST(CSumBufTest, AccumulationStopsAtTheShorterAndCountsEveryLine)
{
    const BYTE line[5] = {1, 2, 3, 4, 5};
    CSumBuf b(3);
    b.AccumulateBytes(line, 5); // longer than the buffer
    b.AccumulateBytes(line, 2);
    b.AccumulateBytes(line, -1); // adds nothing, still a line
    // Traced: the first call adds only {1, 2, 3}, because the buffer has three cells. The second
    // call adds {1, 2}, giving {2, 4, 3}. Each of the three calls counts a line, including the one
    // with a negative length.
    EXPECT_EQ((std::vector<UINT>{2, 4, 3}), Cells(b));
    EXPECT_EQ(3, b.GetLineCount());

    // Two lines of three words, each line padded to a stride of 8 bytes.
    const WORD words[8] = {100, 200, 300, 0xFFFF, 1, 2, 3, 0xFFFF};
    CSumBuf w(3);
    // The arguments are words per line, stride in bytes and line count. The second line starts at
    // byte 8 (word 4), so the sums are 100+1, 200+2 and 300+3, and the 0xFFFF padding words are
    // never read.
    w.AccumulateWords(words, 3, 8, 2);
    EXPECT_EQ((std::vector<UINT>{101, 202, 303}), Cells(w));
    EXPECT_EQ(2, w.GetLineCount());

    const BYTE rows[6] = {10, 20, 0, 30, 40, 0};
    CSumBuf r(2);
    // Two byte lines with a stride of 3: {10, 20} + {30, 40} = {40, 60}. The zero padding bytes
    // are skipped.
    r.AccumulateBytes(rows, 2, 3, 2);
    EXPECT_EQ((std::vector<UINT>{40, 60}), Cells(r));

    // (cell + lines/2) / lines over the lines of this call only.
    const WORD avg[4] = {1, 10, 2, 11};
    CSumBuf a(2);
    // Traced: column 0 sums 1+2 = 3, and (3+1)/2 = 2. Column 1 sums 10+11 = 21, and (21+1)/2 = 11.
    // A stride of 4 bytes means each line is two words.
    a.AccumulateWordsAverage(avg, 2, 4, 2);
    EXPECT_EQ((std::vector<UINT>{2, 11}), Cells(a));
    EXPECT_EQ(2, a.GetLineCount());
}

TEST(CSumBufTest, MaxAndMinWithWordsKeepTheLineCount)
{
    const WORD lines[6] = {5, 1, 9, 7, 0, 2};
    CSumBuf hi = Buf({3, 3, 3}, 4);
    // The two lines are {5, 1, 9} and {7, 0, 2}. Max against 3 gives {7, 3, 9} and min gives {3,
    // 0, 2}. Neither call changes the line count of 4.
    hi.MaxWithWords(lines, 3, 6, 2);
    EXPECT_EQ((std::vector<UINT>{7, 3, 9}), Cells(hi));
    CSumBuf lo = Buf({3, 3, 3}, 4);
    lo.MinWithWords(lines, 3, 6, 2);
    EXPECT_EQ((std::vector<UINT>{3, 0, 2}), Cells(lo));
    EXPECT_EQ(4, lo.GetLineCount());
    CSumBuf cells = Buf({1, 8, 3});
    // The other buffer has only two cells, so cell 2 keeps its 3 and only {1, 8} are compared with
    // {4, 2}.
    cells.MaxWithCells(Exact({4, 2}));
    EXPECT_EQ((std::vector<UINT>{4, 8, 3}), Cells(cells));
}

TEST(CSumBufTest, AddTakesTheSizeOfTheFirstBufferAndAddsLineCounts)
{
    CSumBuf sum;
    // Adding into an empty buffer gives it the size of the first addend. The line counts add: 2 +
    // 3 = 5.
    sum.Add(Buf({1, 2, 3}, 2));
    sum.Add(Buf({10, 20, 30}, 3));
    EXPECT_EQ((std::vector<UINT>{11, 22, 33}), Cells(sum));
    EXPECT_EQ(5, sum.GetLineCount());
}

// Every operation with another buffer must stop at the shorter one: the cells beyond stay.
TEST(CSumBufTest, OperationsWithAShorterBufferLeaveTheRestAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(CSumBuf&, const CSumBuf&)> op;
        std::vector<UINT> head; // the first two cells afterwards
    };
    // In every case a starts as {100, 200, 300, 400} and the other buffer is {5, 7}. For example,
    // SubtractFloor gives max(95, 100) = 100 and 193, and DivideCells truncates 200/7 to 28.
    const std::vector<Case> cases = {
        {"Add", [](CSumBuf& a, const CSumBuf& b) { a.Add(b); }, {105, 207}},
        {"Subtract", [](CSumBuf& a, const CSumBuf& b) { a.Subtract(b); }, {95, 193}},
        {"SubtractCells", [](CSumBuf& a, const CSumBuf& b) { a.SubtractCells(b); }, {95, 193}},
        {"SubtractFloor", [](CSumBuf& a, const CSumBuf& b) { a.SubtractFloor(b, 100); }, {100, 193}},
        {"SubtractClampLow", [](CSumBuf& a, const CSumBuf& b) { a.SubtractClampLow(b, 100); }, {100, 193}},
        {"MultiplyCells", [](CSumBuf& a, const CSumBuf& b) { a.MultiplyCells(b); }, {500, 1400}},
        {"DivideCells", [](CSumBuf& a, const CSumBuf& b) { a.DivideCells(b); }, {20, 28}},
        {"MaxWithCells", [](CSumBuf& a, const CSumBuf& b) { a.MaxWithCells(b); }, {100, 200}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSumBuf a = Buf({100, 200, 300, 400}, 5);
        const CSumBuf shorter = Exact({5, 7}, 2);
        c.op(a, shorter);
        EXPECT_EQ((std::vector<UINT>{c.head[0], c.head[1], 300, 400}), Cells(a));
    }
}

TEST(CSumBufTest, SubtractGivesZeroWhereTheOtherIsLargerAndAtLeastOneLine)
{
    CSumBuf white = Buf({50, 10, 30}, 8);
    // Cell 1 would go below zero (10 - 40) and becomes 0. The line counts subtract to 8 - 8 = 0,
    // which is raised to 1; in the second case 9 - 4 = 5 stays as it is.
    white.Subtract(Buf({20, 40, 30}, 8));
    EXPECT_EQ((std::vector<UINT>{30, 0, 0}), Cells(white));
    EXPECT_EQ(1, white.GetLineCount());

    CSumBuf more = Buf({5}, 9);
    more.Subtract(Buf({1}, 4));
    EXPECT_EQ(5, more.GetLineCount());
}

TEST(CSumBufTest, CellArithmetic)
{
    struct Case
    {
        const char* name;
        std::vector<UINT> in;
        std::function<void(CSumBuf&)> op;
        std::vector<UINT> out;
    };
    // Traced: 1 - 2 wraps to 0xFFFFFFFF. SubtractFloor keeps that value because, read unsigned, it
    // is above 4. Read signed, ClampLow and SubtractClampLow treat it as -1 and raise it.
    // 0x80000001 * 2 wraps to 2. Abs turns 0xFFFFFFFE (-2) into 2 but cannot change 0x80000000.
    // Differences gives cell[i] - cell[i+1] and has one cell fewer. None of these operations
    // changes the line count.
    const std::vector<Case> cases = {
        {"SubtractCells wraps",
         {1, 5},
         [](CSumBuf& b) {
             b.SubtractCells(Buf({2, 5}));
         },
         {0xFFFFFFFF, 0}},
        {"SubtractFloor compares unsigned",
         {1, 50, 9},
         [](CSumBuf& b) {
             b.SubtractFloor(Buf({2, 10, 5}), 4);
         },
         {0xFFFFFFFF, 40, 4}},
        {"ClampLow unsigned",
         {0xFFFFFFFF, 3, 8},
         [](CSumBuf& b) { b.ClampLow(5, FALSE); },
         {0xFFFFFFFF, 5, 8}},
        {"ClampLow signed", {0xFFFFFFFF, 3, 8}, [](CSumBuf& b) { b.ClampLow(5, TRUE); }, {5, 5, 8}},
        {"SubtractClampLow is signed",
         {1, 50},
         [](CSumBuf& b) {
             b.SubtractClampLow(Buf({2, 10}), 0);
         },
         {0, 40}},
        {"Multiply", {3, 0x80000001}, [](CSumBuf& b) { b.Multiply(2); }, {6, 2}},
        {"Divide truncates", {7, 9}, [](CSumBuf& b) { b.Divide(2); }, {3, 4}},
        {"Divide by 0 leaves", {7, 9}, [](CSumBuf& b) { b.Divide(0); }, {7, 9}},
        {"DivideCells skips 0",
         {8, 9},
         [](CSumBuf& b) {
             b.DivideCells(Buf({0, 3}));
         },
         {8, 3}},
        {"Reverse", {1, 2, 3}, [](CSumBuf& b) { b.Reverse(); }, {3, 2, 1}},
        {"Abs", {0xFFFFFFFE, 7, 0x80000000}, [](CSumBuf& b) { b.Abs(); }, {2, 7, 0x80000000}},
        {"Differences drop the last", {10, 4, 5}, [](CSumBuf& b) { b.Differences(); }, {6, 0xFFFFFFFF}},
        {"Differences of nothing", {}, [](CSumBuf& b) { b.Differences(); }, {}},
        {"Fill", {1, 2}, [](CSumBuf& b) { b.Fill(9); }, {9, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSumBuf b = Buf(c.in, 3);
        c.op(b);
        EXPECT_EQ(c.out, Cells(b));
        EXPECT_EQ(3, b.GetLineCount());
    }
}

TEST(CSumBufTest, NormalizeRoundsToOneLine)
{
    CSumBuf b = Buf({7, 8, 0xFFFFFFFF}, 4);
    b.Normalize();
    // Traced with 4 lines: (7+2)/4 = 2 and (8+2)/4 = 2. For the last cell, 0xFFFFFFFF + 2 passes
    // 32 bits, and the result 0x40000000 shows the rounding sum is kept wider. With a line count
    // of 0 the cells are left as they are.
    EXPECT_EQ((std::vector<UINT>{2, 2, 0x40000000}), Cells(b));
    EXPECT_EQ(1, b.GetLineCount());
    b.Normalize(); // already one line
    EXPECT_EQ((std::vector<UINT>{2, 2, 0x40000000}), Cells(b));

    CSumBuf none = Buf({7, 8}, 0);
    none.Normalize();
    EXPECT_EQ((std::vector<UINT>{7, 8}), Cells(none));
    EXPECT_EQ(0, none.GetLineCount());
}

TEST(CSumBufTest, ExtremesOfBuffersAndRanges)
{
    CSumBuf empty;
    int index = 5;
    // On an empty buffer, GetMax gives 0 and GetMin gives 0xFFFFFFFF, and the index is set to 0,
    // not left at 5.
    EXPECT_EQ(0u, empty.GetMax(&index));
    EXPECT_EQ(0, index);
    index = 5;
    EXPECT_EQ(0xFFFFFFFFu, empty.GetMin(&index));
    EXPECT_EQ(0, index);

    const CSumBuf b = Buf({4, 9, 1, 9, 1, 6});
    EXPECT_EQ(9u, b.GetMax(&index));
    EXPECT_EQ(1, index); // first occurrence
    EXPECT_EQ(1u, b.GetMin(&index));
    EXPECT_EQ(2, index);
    EXPECT_EQ(9u, b.GetMax());

    // These ranges are a start and a count, unlike CopyRange. (4, -1) covers {1, 6}; (3, 2) covers
    // {9, 1}; a count of 0 gives the empty results; (5, 100) is clipped to cell 5; a start beyond
    // the cells gives 0.
    EXPECT_EQ(6u, b.GetMax(4, -1)); // to the end
    EXPECT_EQ(1u, b.GetMin(3, 2));
    EXPECT_EQ(0u, b.GetMax(2, 0));
    EXPECT_EQ(0xFFFFFFFFu, b.GetMin(2, 0));
    EXPECT_EQ(6u, b.GetMax(5, 100)); // clipped to the cells
    EXPECT_EQ(0u, b.GetMax(10, 2));
}

TEST(CSumBufTest, TotalAndAverageDoNotWrap)
{
    // A 256-line duplex measurement before normalising: about 1e10 in all.
    CSumBuf sums(10000);
    // Each of the 10000 cells holds 999936, so the total is 9,999,360,000, which is above the UINT
    // maximum; GetTotal must therefore sum without wrapping. The average divides by cells and
    // lines: 999936 / 256 = 3906.
    sums.Fill(256 * 3906);
    sums.SetLineCount(256);
    EXPECT_EQ(10000ull * 256 * 3906, sums.GetTotal());
    EXPECT_EQ(3906u, sums.GetAverage());

    CSumBuf small = Buf({3, 4}, 1);
    EXPECT_EQ(7u, small.GetTotal());
    // The average rounds over cells times lines. With a line count of 0, or with no cells, it
    // gives 0 instead of dividing by zero.
    EXPECT_EQ(4u, small.GetAverage()); // (7 + 1) / 2
    small.SetLineCount(0);
    EXPECT_EQ(0u, small.GetAverage());
    EXPECT_EQ(0u, CSumBuf().GetAverage());
}

TEST(CSumBufTest, FindNearestTakesTheFirstClosest)
{
    const CSumBuf b = Buf({10, 0xFFFFFFF0, 30, 14, 6});
    // The distances from 12 are 2, huge, 18, 2 and 6, so the tie goes to the lower index. From
    // 0xFFFFFFFF, cell 1 is 15 away because the difference is taken without wrapping.
    EXPECT_EQ(0, b.FindNearest(12)); // 10 and 14 are both 2 away
    EXPECT_EQ(3, b.FindNearest(13));
    EXPECT_EQ(1, b.FindNearest(0xFFFFFFFF));
    EXPECT_EQ(4, b.FindNearest(0));

    bool thrown = false;
    try
    {
        // An empty buffer has no nearest cell. The exception is thrown by pointer, so the catch
        // must release it with Delete.
        CSumBuf().FindNearest(1);
    }
    catch (CInvalidArgException* e)
    {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST(CSumBufTest, SplitsSizeTheirOutputs)
{
    const CSumBuf line = Buf(Iota(7), 3); // one trailing cell that no split takes
    // even starts with 20 cells and ends with 3, so a split resizes its outputs rather than
    // filling them in place.
    CSumBuf even(20), odd;
    line.SplitOddEven(even, odd);
    EXPECT_EQ((std::vector<UINT>{0, 2, 4}), Cells(even));
    EXPECT_EQ((std::vector<UINT>{1, 3, 5}), Cells(odd));

    CSumBuf r, g, b;
    // Cells are taken as interleaved triples: 0 and 3, 1 and 4, 2 and 5. Cell 6 does not make a
    // full triple and is dropped.
    line.SplitRGB(r, g, b);
    EXPECT_EQ((std::vector<UINT>{0, 3}), Cells(r));
    EXPECT_EQ((std::vector<UINT>{1, 4}), Cells(g));
    EXPECT_EQ((std::vector<UINT>{2, 5}), Cells(b));
    EXPECT_EQ(3, b.GetLineCount());

    CSumBuf pr, pg, pb, tr, tg, tb;
    // SplitPlanes cuts the cells into three consecutive blocks of 7/3 = 2 cells, and SplitThirds
    // gives the same last block.
    line.SplitPlanes(pr, pg, pb);
    line.SplitThirds(tr, tg, tb);
    EXPECT_EQ((std::vector<UINT>{0, 1}), Cells(pr));
    EXPECT_EQ((std::vector<UINT>{2, 3}), Cells(pg));
    EXPECT_EQ((std::vector<UINT>{4, 5}), Cells(pb));
    EXPECT_EQ(Cells(pb), Cells(tb));

    // The source may be one of its own outputs.
    CSumBuf self = Buf(Iota(4), 2), other;
    self.SplitFrontBack(self, other);
    EXPECT_EQ((std::vector<UINT>{0, 1}), Cells(self));
    EXPECT_EQ((std::vector<UINT>{2, 3}), Cells(other));
}

// A duplex colour line: R, G, B planes, each of [front, back]; each side gets its own cells of every
// plane, in plane order.
TEST(CSumBufTest, PlaneOrderedColourLineSplitsIntoSides)
{
    const CSumBuf line = Buf(Iota(12), 5);
    CSumBuf front[3], back[3];
    // Plane c takes cells 4c to 4c+3: its first two cells go to the front and its last two to the
    // back.
    line.SplitPlaneSides(front, back);
    const std::vector<std::vector<UINT>> fronts = {{0, 1}, {4, 5}, {8, 9}}, backs = {{2, 3}, {6, 7}, {10, 11}};
    for (int c = 0; c < 3; c++)
    {
        EXPECT_EQ(fronts[c], Cells(front[c])) << c;
        EXPECT_EQ(backs[c], Cells(back[c])) << c;
    }
    CSumBuf f, b;
    // The same layout, but each side gets all three planes joined into one buffer, and the source
    // line count carries over.
    line.SplitSidesOfPlanes(f, b);
    EXPECT_EQ((std::vector<UINT>{0, 1, 4, 5, 8, 9}), Cells(f));
    EXPECT_EQ((std::vector<UINT>{2, 3, 6, 7, 10, 11}), Cells(b));
    EXPECT_EQ(5, f.GetLineCount());
}

TEST(CSumBufTest, JoinsAndRanges)
{
    const CSumBuf a = Buf({1, 2}, 4), b = Buf({3}, 9), c = Buf({5, 6}, 1);
    CSumBuf joined = Buf({7, 7, 7});
    // Join replaces the three 7s with 2 + 1 cells. It takes the first buffer's line count, 4, and
    // does not add b's 9.
    joined.Join(a, b);
    EXPECT_EQ((std::vector<UINT>{1, 2, 3}), Cells(joined));
    EXPECT_EQ(4, joined.GetLineCount());
    // joined can be its own first argument: its 3 cells plus c's 2 give 5.
    joined.Join(joined, c);
    EXPECT_EQ((std::vector<UINT>{1, 2, 3, 5, 6}), Cells(joined));

    // Into the existing cells only; the line count grows by the first's.
    CSumBuf into = Exact({0, 0, 0, 0}, 1);
    into.JoinInto(a, b, c);
    // The line count is 1 + 4 = 5. The fourth cell takes c's 5, and c's 6 has no room left.
    EXPECT_EQ((std::vector<UINT>{1, 2, 3, 5}), Cells(into));
    EXPECT_EQ(5, into.GetLineCount());
    CSumBuf two = Exact({9, 9, 9, 9});
    two.JoinInto(b, c);
    // b and c fill only three cells, so the fourth keeps its 9.
    EXPECT_EQ((std::vector<UINT>{3, 5, 6, 9}), Cells(two));

    CSumBuf range;
    // An end beyond the 5 cells is clipped to the last cell, and an end before the start gives an
    // empty range.
    Buf(Iota(5), 2).CopyRange(range, 3, 9);
    EXPECT_EQ((std::vector<UINT>{3, 4}), Cells(range));
    Buf(Iota(5)).CopyRange(range, 4, 2);
    EXPECT_TRUE(range.IsEmpty());
}

TEST(CSumBufTest, WordAndByteConversions)
{
    const CSumBuf b = Buf({0x12345, 0xFFFF, 0x1FF}, 6);
    CWordArray words;
    // The conversions keep the low bits. 0x12345 becomes the word 0x2345. As a short, 0xFFFF reads
    // -1, and only 2 cells are written. ToBytes keeps the low 8 bits and stops after the 3 cells,
    // so the fourth byte keeps 0xAA.
    b.ToWords(words);
    EXPECT_EQ((std::vector<WORD>{0x2345, 0xFFFF, 0x1FF}), words.Vector());
    short some[3] = {0, 0, 0};
    b.ToWords(some, 2);
    EXPECT_EQ(0x2345, some[0]);
    EXPECT_EQ(-1, some[1]);
    EXPECT_EQ(0, some[2]);
    BYTE bytes[4] = {0, 0, 0, 0xAA};
    b.ToBytes(bytes, 10); // never past the cells
    EXPECT_EQ((std::vector<BYTE>{0x45, 0xFF, 0xFF, 0xAA}), std::vector<BYTE>(bytes, bytes + 4));

    CSumBuf back = Buf({1, 2, 3}, 6);
    const WORD in[2] = {40000, 7};
    // A counted FromWords overwrites only the first cells. 40000 stays positive because words are
    // unsigned, and the line count of 6 is kept.
    back.FromWords(in, 2);
    EXPECT_EQ((std::vector<UINT>{40000, 7, 3}), Cells(back));
    back.FromWords(words);
    EXPECT_EQ((std::vector<UINT>{0x2345, 0xFFFF, 0x1FF}), Cells(back));
    EXPECT_EQ(6, back.GetLineCount());
}

TEST(CSumBufTest, EnlargingRepeatsCellsByTheBinDistribution)
{
    struct Case
    {
        int from, to;
        std::vector<int> repeats;
    };
    // Each case lists how many copies of each source cell the enlarged buffer holds. The copies
    // always add up to the new size; for example, 7 to 100 gives 2+16+17+16+17+16+16 = 100.
    const std::vector<Case> cases = {
        {3, 10, {2, 4, 4}},
        {5, 12, {2, 2, 3, 3, 2}},
        {3, 4, {1, 2, 1}},
        {4, 6, {1, 2, 2, 1}},
        {7, 100, {2, 16, 17, 16, 17, 16, 16}},
        {1, 5, {5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        CSumBuf b = Buf(Iota(c.from, 1), 3);
        b.Resize(c.to, CSumBuf::RESIZE_MEAN);
        EXPECT_EQ(c.repeats, Runs(Cells(b)));
        EXPECT_EQ(3, b.GetLineCount());
    }

    // Every bin gets at least one item and the counts always add up.
    for (int k = 1; k <= 40; k++)
        for (int n = k; n <= 160; n++)
        {
            // Iota(k) gives k distinct values, so exactly k runs means every source cell appears
            // and each source cell's copies are adjacent.
            CSumBuf b = Buf(Iota(k));
            b.Resize(n, 0);
            ASSERT_EQ(size_t(n), b.Vector().size()) << k << " to " << n;
            ASSERT_EQ(size_t(k), Runs(Cells(b)).size()) << k << " to " << n;
        }

    CSumBuf empty;
    // An empty buffer grows to zero cells.
    empty.Resize(3, 0);
    EXPECT_EQ((std::vector<UINT>{0, 0, 0}), Cells(empty));
}

TEST(CSumBufTest, ReducingByType)
{
    // Spans of 2, 16, 17, 16, 17, 16, 16 cells.
    CSumBuf mean = Buf(Iota(100), 2);
    mean.Resize(7, CSumBuf::RESIZE_MEAN);
    // The means round half up. Cells 0-1 average 0.5 and give 1. Cells 2-17 sum to 152 over 16
    // cells, 9.5, and give 10.
    EXPECT_EQ((std::vector<UINT>{1, 10, 26, 43, 59, 76, 92}), Cells(mean));
    EXPECT_EQ(2, mean.GetLineCount());

    // Spans of 2, 4, 4.
    const std::vector<UINT> ten = {5, 1, 8, 2, 9, 3, 7, 0, 6, 4};
    struct Case
    {
        int type;
        std::vector<UINT> out;
    };
    // The spans are {5, 1}, {8, 2, 9, 3} and {7, 0, 6, 4}. First takes 5, 8, 7; max takes 5, 9, 7;
    // min takes 1, 2, 0.
    const std::vector<Case> cases = {
        {CSumBuf::RESIZE_FIRST, {5, 8, 7}},
        {CSumBuf::RESIZE_MAX, {5, 9, 7}},
        {CSumBuf::RESIZE_MIN, {1, 2, 0}},
        {9, {5, 1, 8}}, // any other type keeps the first cells
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CSumBuf b = Buf(ten);
        b.Resize(3, c.type);
        EXPECT_EQ(c.out, Cells(b));
    }

    // The mean of a span is not cut to 32 bits on the way.
    CSumBuf big = Buf({0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFF0});
    // The three cells sum past 32 bits, yet the mean is still exactly 0xFFFFFFF0.
    big.Resize(1, CSumBuf::RESIZE_MEAN);
    EXPECT_EQ((std::vector<UINT>{0xFFFFFFF0}), Cells(big));
}

TEST(CSumBufTest, EnvelopeKeepsTheOrderOfTheExtremes)
{
    // 10 to 4: spans 2, 3, 3, 2; pairs from cells 0-4 and 5-9.
    CSumBuf four = Buf({5, 1, 8, 2, 9, /**/ 7, 7, 0, 6, 3});
    // For each pair of outputs, the min and max of their cells are emitted in the order they
    // occur. In cells 0-4, min 1 (cell 1) comes before max 9 (cell 4). In cells 5-9, max 7 (cell
    // 5) comes before min 0 (cell 7).
    four.Resize(4, CSumBuf::RESIZE_ENVELOPE);
    EXPECT_EQ((std::vector<UINT>{1, 9, 7, 0}), Cells(four));

    // 10 to 5: two pairs, then the largest of cells 8-9.
    CSumBuf five = Buf({9, 1, 1, 1, /**/ 4, 4, 4, 4, /**/ 2, 3});
    five.Resize(5, CSumBuf::RESIZE_ENVELOPE);
    // Cells 0-3 give 9 then 1, since the max comes first. Cells 4-7 are all 4. The odd last output
    // is the larger of cells 8-9, which is 3.
    EXPECT_EQ((std::vector<UINT>{9, 1, 4, 4, 3}), Cells(five));
}

TEST(CSumBufTest, TextAndRawFiles)
{
    const CSumBuf b = Buf({0, 0x7FFFFFFF, 0xFFFFFFFF, 0x01020304});
    const std::string text = TempPath("text.txt"), viaFlag = TempPath("flag.txt"), raw = TempPath("raw.dat");
    // SaveText writes one signed decimal per line, so 0xFFFFFFFF reads -1, and the typeText flag
    // gives the same text. Flag 0 writes each cell as 4 little-endian bytes, 16 bytes for 4 cells.
    b.SaveText(text.c_str());
    b.SaveToFile(viaFlag.c_str(), CFile::typeText);
    b.SaveToFile(raw.c_str(), 0);
    EXPECT_EQ("0\n2147483647\n-1\n16909060\n", ReadFile(text));
    EXPECT_EQ(ReadFile(text), ReadFile(viaFlag));
    const std::string expected("\0\0\0\0\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF\x04\x03\x02\x01", 16);
    EXPECT_EQ(expected, ReadFile(raw));

    // Truncated when written again; a file that cannot be made is skipped.
    Buf({5}).SaveText(text.c_str());
    EXPECT_EQ("5\n", ReadFile(text));
    // The directory does not exist. These calls must simply return, without throwing or creating
    // anything.
    b.SaveText((::testing::TempDir() + "no_such_dir/x.txt").c_str());
    b.SaveToFile((::testing::TempDir() + "no_such_dir/x.dat").c_str(), 0);
    std::remove(text.c_str());
    std::remove(viaFlag.c_str());
    std::remove(raw.c_str());
}

TEST(CSumBufListTest, SavesNamedColumnsWithEmptyFieldsForShortOrMissingBuffers)
{
    {
        // The table has a row of tab-separated names, then one row per index up to the longest
        // buffer. Green has one cell, so its rows 2 and 3 are empty fields, and the NULL column
        // None is empty in every row.
        CSumBuf red = Buf({1, 2, 3}), green = Buf({0xFFFFFFFF});
        CSumBufList list;
        list.Add(&red, "Red");
        list.Add(&green, CString("Green"));
        list.Add(NULL, "None");
        EXPECT_EQ(3, list.GetColumnCount());
        EXPECT_EQ(3, list.GetMaxLength());
        EXPECT_EQ(&green, list.GetAt(1));
        // Indexes outside 0 to 2 give null.
        EXPECT_EQ(nullptr, list.GetAt(3));
        EXPECT_EQ(nullptr, list.GetAt(-1));

        const std::string path = TempPath("table.txt");
        EXPECT_TRUE(list.SaveTable(path.c_str()));
        EXPECT_EQ("Red\tGreen\tNone\n1\t-1\t\n2\t\t\n3\t\t\n", ReadFile(path));
        std::remove(path.c_str());
        EXPECT_FALSE(list.SaveTable((::testing::TempDir() + "no_such_dir/t.txt").c_str()));
    }
    // The list is gone and the buffers it named were not its own to delete (no double free above).
}
