// The imprinter's test scan and cartridge move against the simulated unit: the pages the unit
// receives, the image the scan fills, and what a failed scan leaves in the settings.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CCmdError.h"
#include "CImage.h"
#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimScanState.h"

namespace
{
class ImprinterScanTest : public ScannerTest
{
protected:
    void SetUp() override { OpenScanner(); }
    // A copy of the page data the simulated unit holds for the given page code.
    std::vector<BYTE> Page(BYTE code) { return SimScanOf(*device).pages[code]; }
    std::vector<std::vector<BYTE>> Cdbs() const
    {
        // Every recorded command block in order, so a test can check the exact command sequence.
        std::vector<std::vector<BYTE>> cdbs;
        for (const SimRecord& r : device->Records())
            cdbs.push_back(r.cdb);
        return cdbs;
    }
};

TEST_F(ImprinterScanTest, TestScanPrintsTheTextAndFillsTheImage)
{
    SimPaperOf(*device).AddSheets(SimSheet::White());
    CImage image;
    scanner->ImprinterTestScanSetup(image, TRUE, "H-H");

    const std::vector<BYTE> imprinter = Page(0x34);
    ASSERT_EQ(90u, imprinter.size());
    // The text starts at byte 6 of the 0x34 page and is followed by a zero byte at 9.
    EXPECT_EQ("H-H", std::string(reinterpret_cast<const char*>(imprinter.data()) + 6, 3));
    EXPECT_EQ(0, imprinter[9]);
    // Bytes 72 and 73 hold the print length big-endian.
    EXPECT_EQ(12, imprinter[72] << 8 | imprinter[73]); // 4 x 3 characters
    EXPECT_EQ(0x20, imprinter[74]);
    EXPECT_EQ(3, imprinter[86]);
    EXPECT_EQ(1, Page(0x30)[6]);
    EXPECT_EQ(6, Page(0x36)[7]);

    const int pixels = scanner->GetMaxPixels();
    EXPECT_EQ(200, scanner->wXResolution);
    EXPECT_EQ(2 * pixels, image.GetWidth());
    EXPECT_EQ(scanner->GetMaxLines(), image.GetHeight());
    EXPECT_EQ(12, image.GetBitsPerSample());
    EXPECT_EQ(scanner->GetBytesPerLine(pixels), image.GetStride());
    // A white sheet gives light samples: the data reached the image.
    const BYTE* line = image.GetLinePtr(image.GetHeight() / 2);
    ASSERT_NE(nullptr, line);
    int light = 0;
    // Counts the nonzero bytes across one stride of the middle line; more than half must be
    // nonzero.
    for (int i = 0; i < image.GetStride(); i++)
        light += line[i] != 0;
    EXPECT_GT(light, image.GetStride() / 2);
}

TEST_F(ImprinterScanTest, WithoutPrintingNoLengthGoesOutAndALongTextIsCut)
{
    SimPaperOf(*device).AddSheets(SimSheet::White());
    const std::string text(100, 'X');
    CImage image;
    scanner->ImprinterTestScanSetup(image, FALSE, text.c_str());
    // The 100-character text is cut to 63 characters, both in szImprinterText and on the page,
    // where byte 69 (6 + 63) is its zero end.
    EXPECT_EQ(63u, std::strlen(scanner->szImprinterText));
    EXPECT_EQ(0, scanner->bImprinterOn);
    // With printing off the imprinter flag and the length stay zero, and so do bytes 72 to 74 of
    // the page.
    EXPECT_EQ(0, scanner->nImprinterLength);
    const std::vector<BYTE> imprinter = Page(0x34);
    EXPECT_EQ(0, imprinter[72] << 8 | imprinter[73]);
    EXPECT_EQ(0, imprinter[74]);
    EXPECT_EQ(std::string(63, 'X'), std::string(reinterpret_cast<const char*>(imprinter.data()) + 6, 63));
    EXPECT_EQ(0, imprinter[69]);
}

TEST_F(ImprinterScanTest, AFailedScanResetsTheImprinterFlagsAndTheErrorPasses)
{
    // No sheet on the tray: the feed scan is refused.
    CImage image;
    try
    {
        // No sheet was added, so the call is expected to throw sense key 3 with code 0x3A/0x00.
        scanner->ImprinterTestScanSetup(image, TRUE, "A");
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        // The thrown error is heap-allocated and belongs to the catcher; the unique_ptr deletes
        // it.
        std::unique_ptr<CCmdError> own(e);
        EXPECT_TRUE(own->IsSense(3, 0x3A, 0x00));
    }
    // After the failure the imprinter scan flag and the additional page count are back at zero.
    EXPECT_EQ(0, scanner->bImprinterScan);
    EXPECT_EQ(0, scanner->nAdditionalPage);
}

TEST_F(ImprinterScanTest, CartridgeMoveSendsTheAddPageThenLoads)
{
    SimPaperOf(*device).AddSheets(SimSheet::White());
    scanner->MoveImprinterCartridge();
    const std::vector<std::vector<BYTE>> cdbs = Cdbs();
    // Exactly two commands: a 0xD6 that sets byte 6 of page 0x30 to 1, then a 0x31 load with byte
    // 1 set.
    ASSERT_EQ(2u, cdbs.size());
    EXPECT_EQ(0xD6, cdbs[0][0]);
    EXPECT_EQ(1, Page(0x30)[6]);
    EXPECT_EQ("31 01 00 00 00 00 00 00 00 00", Hex(cdbs[1]));
}
} // namespace
