// Lines made as they are read: the layout of every line, the end of the page and the page kinds.
#include <gtest/gtest.h>

#include <memory>

#include "CMsgBuffer.h"
#include "SimScanFixture.h"

namespace
{
using ScanLinesTest = SimScanTest;

TEST_F(ScanLinesTest, PlanesHoldFrontThenBackAndPadToSixteenBits)
{
    // 200 dpi duplex colour, 12 bit: 1701 pixels a side, 3402 samples and one pad byte a plane.
    scanner->byLampColour[SIDE_FRONT] = 1; // the front lights red only
    Configure(200, 3, 12, true, 8);
    Registers(0, 0, 1500, 2700, 1650);
    ScanPage page = ScanAndRead(254);
    ASSERT_EQ(size_t(8 * 3 * 5104), page.bytes.size());
    ASSERT_EQ(8, page.lines);
    // Front red lit, front green and blue dark; every back plane lit.
    EXPECT_GT(page.Min(0, 0), 1500);
    EXPECT_LT(page.Max(1, 0), 200);
    EXPECT_LT(page.Max(2, 0), 200);
    for (int p = 0; p < 3; p++)
        EXPECT_GT(page.Min(p, 1), 1500) << "plane " << p;
    // The pad byte after the 3402nd sample of each plane is zero.
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(0, page.bytes[size_t(p) * 5104 + 5103]);
}

TEST_F(ScanLinesTest, EightBitSamplesAreTheTwelveBitLevelShifted)
{
    Configure(300, 1, 12, false, 4);
    Registers(0, 0, 700, 700, 700);
    ScanPage twelve = ScanAndRead(254);
    Configure(300, 1, 8, false, 4);
    ScanPage eight = ScanAndRead(254);
    ASSERT_EQ(size_t(4 * 2552), eight.bytes.size());
    // The same cells, the same seeded noise: 8 bits are the 12-bit level >> 4.
    for (int x = 0; x < 2552; x += 97)
        EXPECT_EQ(twelve.At(1, 0, 0, x) >> 4, eight.bytes[size_t(2552 + x)]) << x;
}

TEST_F(ScanLinesTest, PageEndsWithTheShortReadAndAnExactMultipleReadsNothingLast)
{
    struct Case
    {
        int lines;
        std::vector<INT_PTR> blocks;
    };
    // 8-bit gray simplex at 600 dpi: 5104 bytes a line.
    const Case cases[] = {
        {100, {510400}},
        {411, {1048576, 1048576, 592}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lines);
        Configure(600, 1, 8, false, c.lines);
        scanner->Scan(FALSE, 254);
        std::vector<INT_PTR> sizes;
        do
        {
            CMsgBuffer block(1 << 20);
            scanner->ReadImageData(block);
            sizes.push_back(block.GetSize());
        } while (!scanner->IsEndOfData() && sizes.size() < 10);
        EXPECT_EQ(c.blocks, sizes);
    }
    // A page of exactly two blocks: 1024 gray pixels a line, 2048 lines.
    Configure(600, 1, 8, false, 2048);
    scanner->SetPixelsPerLine(1024);
    scanner->SetWindow(0, nullptr);
    scanner->Scan(FALSE, 254);
    std::vector<INT_PTR> sizes;
    do
    {
        CMsgBuffer block(1 << 20);
        scanner->ReadImageData(block);
        sizes.push_back(block.GetSize());
    } while (!scanner->IsEndOfData() && sizes.size() < 10);
    EXPECT_EQ((std::vector<INT_PTR>{1048576, 1048576, 0}), sizes);
}

TEST_F(ScanLinesTest, DarkScanLightsNothingWhateverTheRegisters)
{
    Configure(300, 3, 12, true, 8);
    Registers(0, 0, 8191, 8191, 8191);
    ScanPage dark = ScanAndRead(255);
    ScanPage lit = ScanAndRead(254);
    for (int p = 0; p < 3; p++)
        for (int side = 0; side < 2; side++)
        {
            EXPECT_LT(dark.Max(p, side), 200);
            EXPECT_GT(lit.Min(p, side), 3000);
        }
}

TEST_F(ScanLinesTest, FeedScanNeedsASheetAndReadsOnlyAfterScan)
{
    Configure(300, 1, 8, false, 100);
    EXPECT_EQ(0x033A00u, SenseOf([&] { scanner->Scan(FALSE, 0); }));
    Paper().AddSheets(SimSheet::White());
    ScanPage page = ScanAndRead(0);
    EXPECT_EQ(100, page.lines);
    // The page is over: another READ is out of sequence.
    CMsgBuffer block(1024);
    EXPECT_EQ(0x052C00u, SenseOf([&] { scanner->ReadImageData(block); }));
}
} // namespace
