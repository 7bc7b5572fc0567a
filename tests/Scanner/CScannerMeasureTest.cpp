// Measuring scans against the simulated unit: the geometry of the sums, the side and plane order
// of the cells, the levels the front end gives, what each form leaves in the settings, and the
// failures that pass through; the dummy-pixel tables of the other models on sum buffers.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "Afx.h"
#include "CCmdError.h"
#include "CSumBuf.h"
#include "ScannerFixture.h"
#include "SimPhysicalFaults.h"
#include "SimScanState.h"

namespace fs = std::filesystem;

namespace
{
std::string ErrorText(CCmdError* e)
{
    // The catcher owns the thrown pointer, and unique_ptr deletes it. The returned std::string is
    // built before text and own are destroyed, so the LPCSTR it copies from is still valid.
    std::unique_ptr<CCmdError> own(e);
    CString text;
    return (LPCSTR)own->GetErrorMessage(text);
}

// Planes R, G, B of [front, back] into the six (side, colour) parts.
struct Parts
{
    CSumBuf part[2][3];
};

// Splits into the three colour planes first, then splits each plane into its front and back
// halves. This matches sums laid out as planes R, G, B, each holding the front line and then the
// back line.
Parts SplitColourDuplex(const CSumBuf& sums)
{
    Parts p;
    CSumBuf planes[3];
    sums.SplitPlanes(planes[0], planes[1], planes[2]);
    for (int c = 0; c < 3; c++)
        planes[c].SplitFrontBack(p.part[0][c], p.part[1][c]);
    return p;
}

class MeasureTest : public ScannerTest
{
protected:
    // Opens the unit only. Unlike the lamp fixture, it does not load the stored settings.
    void SetUp() override { OpenScanner(); }

    // Page layout of the last scan the simulated unit ran: line count, sides and channels.
    SimPageLayout LastLayout() { return SimScanOf(*device).Layout(); }
    // What an adjustment step sets up before it measures with the current settings.
    void SetUpStep(int channels, int dpi)
    {
        scanner->SelectAdjustMode(channels, 12, dpi);
        scanner->bDuplex = 1;
        // Sets the full line width and an 8-line scan, the same line count the short measuring
        // scans are checked for.
        scanner->SetPixelsPerLine(scanner->GetMaxPixels());
        scanner->SetLineCount(8);
    }
    int Scans() const
    {
        int n = 0;
        for (const SimRecord& r : device->Records())
            n += !r.cdb.empty() && r.cdb[0] == 0x1B;
        return n;
    }
    // Returns the data sent with the most recent 0x1B command, searching from the end, or an empty
    // vector if no scan was sent.
    std::vector<BYTE> LastScanIds() const
    {
        std::vector<SimRecord> records = device->Records();
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (!it->cdb.empty() && it->cdb[0] == 0x1B)
                return it->dataOut;
        return {};
    }
};

TEST_F(MeasureTest, SumsHoldOneCellPerSampleOfTheDuplexLine)
{
    const struct
    {
        int channels;
        int dpi;
        int cellsPerSide;
    } cases[] = {{3, 600, 3 * 5104}, {1, 600, 5104}, {3, 300, 3 * 2552}, {1, 300, 2552}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.dpi);
        scanner->SelectAdjustMode(c.channels, 12, c.dpi);
        scanner->nScanMode = 254;
        CSumBuf sums;
        scanner->MeasurePixelSums(sums);
        EXPECT_EQ(2 * c.cellsPerSide, sums.GetSize());
        EXPECT_EQ(1, sums.GetLineCount());
        const SimPageLayout layout = LastLayout();
        EXPECT_EQ(8, layout.lines);
        EXPECT_EQ(2, layout.sides);
        EXPECT_EQ(c.channels, layout.channels);
        // Both bytes sent with the scan equal nScanMode 254 (0xFE), one for each side.
        EXPECT_EQ((std::vector<BYTE>{0xFE, 0xFE}), LastScanIds());
    }
}

TEST_F(MeasureTest, EachCellCarriesItsOwnSideAndColour)
{
    // One LED off at a time: only that side's part of that plane stays at the dark level.
    const int ledIds[2][3] = {{23, 25, 27}, {24, 26, 28}};
    scanner->SelectAdjustMode(3, 12, 300);
    for (int side = 0; side < 2; side++)
        for (int colour = 0; colour < 3; colour++)
        {
            SCOPED_TRACE(testing::Message() << "side " << side << " colour " << colour);
            for (int s = 0; s < 2; s++)
                for (int c = 0; c < 3; c++)
                    scanner->SetSettingValue(ledIds[s][c], s == side && c == colour ? 0 : 1500);
            scanner->nScanMode = 254;
            CSumBuf sums;
            scanner->MeasurePixelSums(sums);
            const Parts p = SplitColourDuplex(sums);
            for (int s = 0; s < 2; s++)
                for (int c = 0; c < 3; c++)
                {
                    const CSumBuf& part = p.part[s][c];
                    ASSERT_EQ(2552, part.GetSize());
                    // The unlit part must stay below 200, near the dark level, while every lit
                    // part must stay above 600.
                    if (s == side && c == colour)
                        EXPECT_LT(part.GetMax(), 200u) << s << "/" << c;
                    else
                        EXPECT_GT(part.GetMin(), 600u) << s << "/" << c;
                }
        }
}

TEST_F(MeasureTest, DarkScanGivesTheUnitsDarkLevelInEveryCell)
{
    for (int dpi : {300, 600})
    {
        scanner->SelectAdjustMode(3, 12, dpi);
        scanner->nScanMode = 255;
        CSumBuf sums;
        scanner->MeasurePixelSums(sums);
        // D0 154 with a small spread, no gain, no offset.
        EXPECT_GE(sums.GetMin(), 140u) << dpi;
        EXPECT_LE(sums.GetMax(), 170u) << dpi;
        // With mode 255, both scan bytes are 0xFF.
        EXPECT_EQ((std::vector<BYTE>{0xFF, 0xFF}), LastScanIds());
    }
}

TEST_F(MeasureTest, ATrailingPartialLineIsCutOff)
{
    // The unit sends 100 bytes of an unfinished line after the whole lines. The sums must still
    // hold exactly 2 x 2552 dark cells, so those bytes neither add cells nor skew the values.
    SimFaultsOf(*device).partialLineBytes = 100;
    scanner->SelectAdjustMode(1, 12, 300);
    scanner->nScanMode = 255;
    CSumBuf sums;
    scanner->MeasurePixelSums(sums);
    EXPECT_EQ(2 * 2552, sums.GetSize());
    EXPECT_GE(sums.GetMin(), 140u);
    EXPECT_LE(sums.GetMax(), 170u);
}

TEST_F(MeasureTest, LongScanUsesItsOwnModeAndLineCountAndLeavesTheSwitchesCleared)
{
    scanner->SelectAdjustMode(1, 12, 300);
    scanner->nScanMode = 254;
    scanner->byLampColour[0] = 1;
    scanner->byDropoutColour[1] = 2;
    scanner->byEmphasis[0] = 1;
    scanner->byEmphasis[1] = 1;
    scanner->byFilter = 3;
    scanner->bScannerFlag = 1;
    CSumBuf sums;
    // The long scan ignores nScanMode 254: it scans 256 lines and sends 0xFD for both sides.
    scanner->MeasureAdjustLines(sums);
    EXPECT_EQ(2 * 2552, sums.GetSize());
    EXPECT_EQ(256, LastLayout().lines);
    EXPECT_EQ((std::vector<BYTE>{0xFD, 0xFD}), LastScanIds());
    EXPECT_EQ(0, scanner->byLampColour[0]);
    EXPECT_EQ(0, scanner->byDropoutColour[1]);
    EXPECT_EQ(0, scanner->byEmphasis[0]);
    // The back emphasis is not cleared while the front one is, so only the listed switches are
    // reset, not every switch of the unit.
    EXPECT_EQ(1, scanner->byEmphasis[1]);
    EXPECT_EQ(0, scanner->byFilter);
    EXPECT_EQ(0, scanner->bScannerFlag);
    // The page the unit saw had the switches off.
    const std::vector<BYTE>& filter = SimScanOf(*device).pages[0x36];
    ASSERT_EQ(20u, filter.size());
    EXPECT_EQ(0, filter[11] | filter[12] | filter[13] | filter[14]);
}

TEST_F(MeasureTest, ShortScanPutsTheSwitchesBackAlsoWhenItFails)
{
    for (bool fail : {false, true})
    {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        scanner->SelectAdjustMode(3, 12, 300);
        scanner->nScanMode = 254;
        scanner->byLampColour[0] = 1;
        scanner->byLampColour[1] = 2;
        scanner->byDropoutColour[0] = 3;
        scanner->byDropoutColour[1] = 1;
        scanner->byEmphasis[0] = 1;
        scanner->byEmphasis[1] = 1;
        if (fail)
            device->FailNext(0x28, 1, SimSense{3, 0x80, 0x00}, 0x00);
        CSumBuf sums;
        try
        {
            scanner->MeasurePixelSums(sums);
            EXPECT_FALSE(fail);
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
            EXPECT_TRUE(fail);
            EXPECT_TRUE(own->IsSense(3, 0x80, 0x00));
        }
        // Checked on both the success and the failure path: the scan had 8 lines, every switch
        // value is back as set above, and the page the unit saw still had the switches off.
        EXPECT_EQ(8, LastLayout().lines);
        EXPECT_EQ(1, scanner->byLampColour[0]);
        EXPECT_EQ(2, scanner->byLampColour[1]);
        EXPECT_EQ(3, scanner->byDropoutColour[0]);
        EXPECT_EQ(1, scanner->byDropoutColour[1]);
        EXPECT_EQ(1, scanner->byEmphasis[0]);
        EXPECT_EQ(1, scanner->byEmphasis[1]);
        const std::vector<BYTE>& filter = SimScanOf(*device).pages[0x36];
        ASSERT_EQ(20u, filter.size());
        EXPECT_EQ(0, filter[11] | filter[12] | filter[13] | filter[14]);
    }
}

TEST_F(MeasureTest, LayoutsNoAdjustmentMakesAreRefusedBeforeAnyCommand)
{
    const struct
    {
        BYTE format;
        WORD bits;
    } cases[] = {{0, 12}, {48, 12}, {16, 8}, {32, 16}};
    for (const auto& c : cases)
    {
        scanner->SelectAdjustMode(1, 12, 300);
        scanner->byScanFormat = c.format;
        scanner->wBitsPerSample = c.bits;
        scanner->SetPixelsPerLine(scanner->GetMaxPixels());
        device->ClearRecords();
        CSumBuf sums;
        try
        {
            scanner->MeasureLines(sums, TRUE, 0);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << int(c.format) << "/" << c.bits;
        }
        catch (CCmdError* e)
        {
            EXPECT_EQ("Software error", ErrorText(e));
        }
        // The records were cleared just before, so any record here would be a command sent before
        // the refusal.
        EXPECT_TRUE(device->Records().empty());
    }
    // No pixels: no line length to divide by.
    scanner->SelectAdjustMode(1, 12, 300);
    scanner->SetPixelsPerLine(0);
    CSumBuf sums;
    try
    {
        scanner->MeasureLines(sums, TRUE, 0);
        ADD_FAILURE();
    }
    catch (CCmdError* e)
    {
        EXPECT_EQ("Software error", ErrorText(e));
    }
}

TEST_F(MeasureTest, SaturationLightsEveryLedAndSwitchesThemOffAfter)
{
    SetUpStep(3, 300);
    int front = -1, back = -1;
    scanner->MeasureSaturateLevels(&front, &back);
    // Full light at 300 dpi clips at the 12-bit limit even with no gain.
    EXPECT_EQ(4095, front);
    EXPECT_EQ(4095, back);
    const std::vector<BYTE>& adjust = SimScanOf(*device).adjust;
    // The 40-byte adjust page has one 20-byte half per side, with big-endian LED words at offsets
    // 8, 10 and 12 of each half. For example, side 1 blue is read from bytes 32 and 33.
    ASSERT_EQ(40u, adjust.size());
    for (int side = 0; side < 2; side++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(8191, adjust[size_t(side * 20 + 8 + 2 * c)] << 8 | adjust[size_t(side * 20 + 9 + 2 * c)]);
    // After measuring, every LED word in use is 0 again on both sides.
    for (int side = 0; side < 2; side++)
        for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
            EXPECT_EQ(0, scanner->wLedInUse[side][w]);
}

TEST_F(MeasureTest, MinimumLevelsAreKeptForTheNextStep)
{
    // Lowers only the back's dark level to 120. The front keeps the default level of about 154, so
    // the two readings are told apart.
    SimFaultsOf(*device).darkLevel[1] = 120;
    SetUpStep(1, 300);
    scanner->nScanMode = 255;
    int front = -1, back = -1;
    scanner->MeasureMinLevels(5, 6, &front, &back);
    // The two offsets passed in are stored in group 0: 5 for the front byte and 6 for the back
    // byte.
    EXPECT_EQ(5, scanner->byOffset[0][AFE_FIRST0]);
    EXPECT_EQ(6, scanner->byOffset[0][AFE_FIRST1]);
    EXPECT_GE(front, 140);
    EXPECT_LE(front, 154);
    EXPECT_GE(back, 105);
    EXPECT_LE(back, 120);
    // The readings are also kept in m_nLastMinLevels, front then back, for the next step to use.
    EXPECT_EQ(front, scanner->m_nLastMinLevels[0]);
    EXPECT_EQ(back, scanner->m_nLastMinLevels[1]);
}

TEST_F(MeasureTest, LightLevelsLeaveOutTheDroppedColourAndRestoreTheChannels)
{
    scanner->SelectAdjustMode(3, 12, 300);
    // Red is driven much weaker than green and blue, so on the back, where no colour is dropped,
    // red is the minimum.
    const int leds[2][3] = {{200, 2000, 1500}, {200, 2000, 1500}};
    const int ids[2][3] = {{23, 25, 27}, {24, 26, 28}};
    for (int s = 0; s < 2; s++)
        for (int c = 0; c < 3; c++)
            scanner->SetSettingValue(ids[s][c], leds[s][c]);
    scanner->SetSettingValue(43, 1); // dropout red, front only
    int front = 0, back = 0, frontRGB[3] = {}, backRGB[3] = {};
    scanner->MeasureLightLevels(&front, &back, frontRGB, backRGB);
    EXPECT_EQ(3, scanner->wChannels);
    // The dropped red LED was not lit on the front; the back's red is its weakest colour.
    EXPECT_LT(frontRGB[0], 30);
    EXPECT_GT(backRGB[0], 100);
    // The front level is the smaller of green and blue alone, since the dropped red is left out.
    // The back level is the minimum of all three colours.
    EXPECT_EQ(std::min(frontRGB[1], frontRGB[2]), front);
    EXPECT_EQ(std::min({backRGB[0], backRGB[1], backRGB[2]}), back);
    EXPECT_EQ(backRGB[0], back);
    EXPECT_EQ(0, scanner->wLedInUse[0][LED_RED]);
}

TEST_F(MeasureTest, FullLightKindsSetTheirChannelsForTheScanOnly)
{
    const struct
    {
        int kind;
        WORD before;
        int channelsScanned;
    } cases[] = {{CScanner::LIGHT_GRAY_FULL, 3, 1}, {CScanner::LIGHT_COLOUR_FULL, 1, 3}};
    for (const auto& c : cases)
        for (bool fail : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (fail ? " failing" : ""));
            scanner->SelectAdjustMode(c.before, 12, 300);
            if (fail)
                device->FailNext(0x28, 1, SimSense{3, 0x80, 0x00}, 0x00);
            int front = 0, back = 0;
            try
            {
                scanner->MeasureLightLevels(c.kind, &front, &back);
                EXPECT_FALSE(fail);
                EXPECT_EQ(c.channelsScanned, LastLayout().channels);
                // Full light, no gain: the brightest cell of each side clips.
                EXPECT_GT(front, 3500);
                EXPECT_GT(back, 3500);
            }
            catch (CCmdError* e)
            {
                std::unique_ptr<CCmdError> own(e);
                EXPECT_TRUE(fail);
            }
            EXPECT_EQ(c.before, scanner->wChannels);
        }
}

TEST_F(MeasureTest, ProfileLineCountGovernsTheLongScan)
{
    // A fresh config directory under the test temp dir, set through XDG_CONFIG_HOME with the
    // registry reset, gives the profile no values except the one written here.
    const fs::path dir = fs::path(testing::TempDir()) / "sxh-measure-profile";
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    SxhRegistryResetForTest();
    {
        CWinApp app("SXH480 Tool");
        app.SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        // AdjustScanLine 40 takes the place of the default 256 lines of the long scan.
        // LoadSettings must run after the write for the value to be used.
        app.WriteProfileInt("Scanner", "AdjustScanLine", 40);
        scanner->LoadSettings();
        scanner->SelectAdjustMode(1, 12, 300);
        CSumBuf sums;
        scanner->MeasureAdjustLines(sums);
        EXPECT_EQ(40, LastLayout().lines);
    }
    // The app object is gone by this point. The registry is reset again and the environment
    // restored so that later tests do not see this profile.
    SxhRegistryResetForTest();
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}

// ---- dummy pixels of the other models, on sum buffers

CSumBuf Counting(int cells)
{
    // Cell i holds i, so the cells that remain show which raw positions were kept.
    CSumBuf b(cells);
    std::iota(b.Vector().begin(), b.Vector().end(), 0u);
    return b;
}

TEST(DummyPixelTest, EachSegmentKeepsItsValidCells)
{
    const struct
    {
        BOOL subType2;
        int dpi;
        int raw;
        // Per-segment sums: 5616 - 22 - 468 - 22 = 5104, 2808 - 11 - 234 - 11 = 2552, 5184 - 26 -
        // 54 = 5104 and 2592 - 13 - 27 = 2552.
        std::vector<std::pair<int, int>> gone; // [from, to) of the first segment's raw cells
    } cases[] = {
        {FALSE, 600, 5616, {{0, 22}, {1872, 2340}, {5594, 5616}}},
        {FALSE, 300, 2808, {{0, 11}, {936, 1170}, {2797, 2808}}},
        {TRUE, 600, 5184, {{0, 26}, {5130, 5184}}},
        {TRUE, 300, 2592, {{0, 13}, {2565, 2592}}},
    };
    for (const auto& c : cases)
        for (int segments : {1, 2, 6})
        {
            SCOPED_TRACE(testing::Message() << c.subType2 << " " << c.dpi << " x" << segments);
            const int* table = CScanner::GetDummyPixelTable(c.subType2, c.dpi);
            ASSERT_NE(nullptr, table);
            CSumBuf sums = Counting(c.raw * segments);
            sums.SetLineCount(1);
            CScanner::RemoveDummyPixels(sums, table, segments);
            const int kept = c.dpi == 600 ? 5104 : 2552;
            ASSERT_EQ(kept * segments, sums.GetSize());
            EXPECT_EQ(1, sums.GetLineCount());
            std::vector<UINT> expected;
            // Each segment repeats the raw layout, so cell i of segment s starts at s x raw + i.
            // It is expected to survive unless i falls in one of the removed ranges.
            for (int s = 0; s < segments; s++)
                for (int i = 0; i < c.raw; i++)
                {
                    bool dropped = false;
                    for (const auto& g : c.gone)
                        dropped = dropped || (i >= g.first && i < g.second);
                    if (!dropped)
                        expected.push_back(UINT(s * c.raw + i));
                }
            EXPECT_EQ(expected, sums.Vector());
        }
}

TEST(DummyPixelTest, OtherResolutionsAndMismatchedLinesAreSoftwareErrors)
{
    EXPECT_EQ(nullptr, CScanner::GetDummyPixelTable(FALSE, 200));
    EXPECT_EQ(nullptr, CScanner::GetDummyPixelTable(TRUE, 1200));
    // 5615 and 5617 are one cell off the 600 dpi raw line, and 0 has no line. Each must be
    // refused, leaving the buffer at its original size.
    for (int cells : {5615, 5617, 0})
    {
        CSumBuf sums = Counting(cells);
        try
        {
            CScanner::RemoveDummyPixels(sums, CScanner::GetDummyPixelTable(FALSE, 600), 1);
            ADD_FAILURE() << cells;
        }
        catch (CCmdError* e)
        {
            EXPECT_EQ("Software error", ErrorText(e));
        }
        EXPECT_EQ(cells, sums.GetSize());
    }
}
} // namespace

namespace
{
TEST_F(MeasureTest, LineSumsOfTheCurrentScanCoverPixelsTimesChannels)
{
    SetUpStep(3, 300);
    scanner->nScanMode = 255;
    CSumBuf first;
    // MeasurePixelSums leaves the scan set up, so the records are cleared after it to keep only
    // what ReadLineSums sends.
    scanner->MeasurePixelSums(first); // leaves the unit set up
    device->ClearRecords();
    CSumBuf sums;
    scanner->ReadLineSums(sums);
    // One cell per pixel and channel: 3 x 2552, all within the dark range.
    EXPECT_EQ(3 * 2552, sums.GetSize());
    EXPECT_EQ(1, sums.GetLineCount());
    EXPECT_GE(sums.GetMin(), 140u);
    EXPECT_LE(sums.GetMax(), 170u);
    // No set-up and no adjust page: the scan and its reads only (with the sense of the short one).
    for (const SimRecord& r : device->Records())
        EXPECT_TRUE(r.cdb[0] == 0x1B || r.cdb[0] == 0x28 || r.cdb[0] == 0x03) << Hex(r.cdb);
}

TEST_F(MeasureTest, DifferenceFormKeepsTheFirstHalfUnlessAskedForAll)
{
    SetUpStep(1, 300);
    scanner->nScanMode = 255;
    CSumBuf dark;
    // A first dark reading serves as the base that the difference form subtracts.
    scanner->MeasureLines(dark, TRUE, 0);
    for (BOOL all : {FALSE, TRUE})
    {
        CSumBuf diff;
        scanner->MeasureLinesLess(diff, dark, all);
        // With all FALSE, only the first half of 2552 cells is kept. With all TRUE, both halves
        // are kept: 2 x 2552 = 5104.
        EXPECT_EQ(all ? 2 * 2552 : 2552, diff.GetSize());
        // Two dark readings differ by noise only.
        EXPECT_LT(diff.GetMax(), 20u);
    }
}

TEST_F(MeasureTest, SaturationMaximaLightOnlyTheColourPairs)
{
    SetUpStep(3, 300);
    int front = 0, back = 0;
    scanner->MeasureSaturateMaxLevels(&front, &back);
    EXPECT_EQ(4095, front);
    EXPECT_EQ(4095, back);
    const std::vector<BYTE>& adjust = SimScanOf(*device).adjust;
    // The front red LED word at bytes 8 and 9 of the adjust page must be at the full 8191.
    EXPECT_EQ(8191, adjust[8] << 8 | adjust[9]);
    for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
        EXPECT_EQ(0, scanner->wLedInUse[0][w]);
}
} // namespace

namespace
{
TEST_F(MeasureTest, H390GroupTakesItsSensorSubTypeFromTheServiceData)
{
    scanner->CloseDevice();
    // Reopening with the product set to this name puts the scanner in that model group before the
    // cases run.
    device->Identity().product = "SX-H390";
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    const struct
    {
        BYTE stored;
        int subType;
    } cases[] = {{2, 2}, {1, 1}, {7, 1}, {0, 0}};
    for (const auto& c : cases)
    {
        scanner->SetFrontImageSensorType(c.stored);
        // The line's width comes with the unit's sensor, in the vital data read at open.
        scanner->CloseDevice();
        ASSERT_TRUE(scanner->OpenByName(kStiName));
        SetUpStep(1, 300);
        scanner->nScanMode = 255;
        CSumBuf sums;
        // Only the table of the sensor's own sub-type fits its raw line.
        try
        {
            scanner->MeasureLines(sums, TRUE, 0);
        }
        catch (CCmdError* e)
        {
            ADD_FAILURE() << ErrorText(e) << " for " << int(c.stored);
        }
        // The sub-type is checked even when the scan threw, so a failure shows which value was
        // wrongly read.
        EXPECT_EQ(c.subType, scanner->m_nSensorSubType) << int(c.stored);
        EXPECT_EQ(2 * 2552, sums.GetSize()) << "both sides' optical cells";
    }
}
} // namespace
