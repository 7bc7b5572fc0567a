// The data level check and the engine's image scans against the simulated unit: the kept sums
// and the gain table, each level error, the raw and shading test images as independent readers
// see them, and the front/back page cut.
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "../common/ImageFileReaders.h"
#include "Afx.h"
#include "CCmdError.h"
#include "CImage.h"
#include "CServiceData.h"
#include "ScannerFixture.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "WinFile.h"
#include "WinTime.h"

namespace fs = std::filesystem;
using namespace imgtest;

namespace
{
CString MessageOf(CCmdError* e)
{
    std::unique_ptr<CCmdError> own(e);
    CString text;
    return own->GetErrorMessage(text);
}

class DataLevelTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        SxhSetTimeScaleForTest(0.001);
        m_dir = fs::path(testing::TempDir()) / "sxh-data-level" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_oldCwd = fs::current_path();
        fs::current_path(m_dir); // the bitmaps go to the current folder
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        SxhRegistryResetForTest();
        app = std::make_unique<CWinApp>("SXH480 Tool");
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        scanner->LoadSettings();
        OpenScanner();
    }
    void TearDown() override
    {
        for (CMessageQueue* q : {&scanner->m_CommandList, &scanner->m_RawData, &scanner->m_Images,
                                 &scanner->m_StatusList})
            q->RemoveAll();
        SetScanMessageProc(nullptr);
        app.reset();
        SxhRegistryResetForTest();
        unsetenv("XDG_CONFIG_HOME");
        fs::current_path(m_oldCwd);
        fs::remove_all(m_dir);
        SxhSetTimeScaleForTest(1);
    }
    void Profile(const char* key, int value) { app->WriteProfileInt("Scanner", key, value); }
    // One dead cell near the end of the back side, cell 4999 of its 5104, darker than the white
    // minimum allows.
    void DeadBackCell()
    {
        SimPhysicalFaults& f = SimFaultsOf(*device);
        f.badPixelSide = SIDE_BACK;
        f.badPixelColour = 0;
        f.badPixelRate = 1 / 4999.5;
        Profile("WhiteDataLevelCheckMin", 3200); // a gray cell reads about 4000, the dead one 2400
    }

    // One cell near the end of the back side, cell 4999 of its 5104, stuck at full scale: brighter
    // than the black maximum allows, and no brighter with its LEDs on.
    void StuckBackCell()
    {
        SimPhysicalFaults& f = SimFaultsOf(*device);
        f.stuckSide = SIDE_BACK;
        f.stuckColour = 0;
        f.stuckRate = 1 / 4999.5;
        Profile("BlackDataLevelCheckMax", 2000);
    }

    // The values the first-generation adjustment leaves on a healthy unit at 600 dpi.
    void Adjusted(int channels)
    {
        scanner->SelectAdjustMode(channels, 12, 600);
        for (int g : {AFE_GROUP_CURRENT, AFE_GROUP_ADJUSTED})
            for (int i = 0; i < AFE_GROUP_BYTES; i++)
            {
                scanner->byGain[g][i] = 38;
                scanner->byOffset[g][i] = 12;
            }
        const WORD leds[3] = {2860, 5155, 3150};
        for (int side = 0; side < SIDES; side++)
            for (int c = 0; c < 3; c++)
                scanner->wLedAdjusted[side][LED_RED + c] = leds[c];
    }
    size_t Scans(BYTE mode) const
    {
        size_t n = 0;
        for (const SimRecord& r : Records())
            n += r.cdb.size() > 8 && r.cdb[0] == 0x1B && r.cdb.back() == 0 && r.dataOut.size() > 1 &&
                 r.dataOut.back() == mode;
        return n;
    }

    fs::path m_dir, m_oldCwd;
    std::unique_ptr<CWinApp> app;
};

TEST_F(DataLevelTest, CheckRangeLooksOnlyAtItsCells)
{
    CSumBuf sums(6);
    const UINT cells[6] = {0, 9000, 50, 60, 70, 80};
    for (int i = 0; i < 6; i++)
        sums[i] = cells[i];
    const struct
    {
        int start, length;
        UINT min, max;
        int expected;
    } cases[] = {
        {0, -1, 1, 8190, 0},   // 9000 above the maximum
        {2, -1, 1, 8190, 1},   // the first two cells ignored, for the maximum and the minimum
        {2, 2, 55, 8190, 0},   // 50 below the minimum
        {3, 2, 55, 8190, 1},   // 60 and 70
        {3, 100, 55, 79, 0},   // the length runs to the end: 80 counts
        {0, -1, 0, 0xFFFFFFFF, 1}, // unsigned: nothing is below 0 or above the largest value
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, scanner->CheckRange(c.max, c.length, c.start, sums, c.min))
            << c.start << "," << c.length;
}

TEST_F(DataLevelTest, HealthyUnitKeepsItsSumsAndMakesTheGainTable)
{
    Adjusted(3);
    scanner->m_bDump = 1;
    scanner->DataLevelCheck();

    const CSumBuf& black = scanner->m_SumBufs[8];
    const CSumBuf& table = scanner->m_SumBufs[9];
    const CSumBuf& keptWhite = scanner->m_SumBufs[10];
    const CSumBuf& keptBlack = scanner->m_SumBufs[11];
    const INT_PTR cells = 3 * 2 * 5104;
    ASSERT_EQ(cells, black.GetSize());
    ASSERT_EQ(cells, keptWhite.GetSize());
    EXPECT_EQ(black.Vector(), keptBlack.Vector());
    EXPECT_GE(black.GetMin(), 1u);
    EXPECT_LT(black.GetMax(), 400u);
    EXPECT_GT(keptWhite.GetMin(), 2000u);
    EXPECT_LT(keptWhite.GetMax(), 3600u);
    for (INT_PTR i = 0; i < cells; i += 997)
    {
        const UINT level = keptWhite[i] > keptBlack[i] ? keptWhite[i] - keptBlack[i] : 0;
        EXPECT_EQ(level ? 4094u * 256u / level : 0u, table[i]) << i;
    }
    // The white planes: consecutive thirds of the dark-subtracted line.
    ASSERT_EQ(cells / 3, scanner->m_SumBufs[14].GetSize());
    EXPECT_EQ(keptWhite[2 * cells / 3 + 5] - keptBlack[2 * cells / 3 + 5], scanner->m_SumBufs[14][5]);
    // The scan used the adjusted LEDs, and leaves the switch bytes off.
    EXPECT_EQ(5155, scanner->wLedInUse[SIDE_BACK][LED_GREEN]);
    EXPECT_EQ(0, scanner->byLampColour[SIDE_FRONT]);
    // The dump files in the private temporary folder.
    char temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    for (const char* name : {"Black.txt", "Shading.txt", "whiteR.txt"})
        EXPECT_TRUE(fs::exists(std::string(temp) + name)) << name;
}

TEST_F(DataLevelTest, EachFaultStopsWithItsText)
{
    const struct
    {
        const char* name;
        int channels;
        std::function<void()> setUp;
        const char* text; // NULL: the check passes
        bool whiteScanned;
    } cases[] = {
        {"dark level too low", 1,
         [this]() {
             SimFaultsOf(*device).darkLevel[SIDE_FRONT] = 0;
             scanner->byOffset[AFE_GROUP_CURRENT][0] = 0;
         },
         "Black Level Error - Front", false},
        {"black check switched off", 1,
         [this]() {
             SimFaultsOf(*device).darkLevel[SIDE_FRONT] = 0;
             scanner->byOffset[AFE_GROUP_CURRENT][0] = 0;
             Profile("BlackDataLevelCheck", 0);
         },
         NULL, true},
        {"dead back side", 3, [this]() {
             for (double& k : SimFaultsOf(*device).ledStrength[SIDE_BACK])
                 k = 0;
         },
         "White Level Error - Back", true},
        // Each colour plane is checked on its own: one dark LED is enough to stop.
        {"dead front red LED", 3, [this]() { SimFaultsOf(*device).ledStrength[SIDE_FRONT][0] = 0; },
         "White Level Error - Front", true},
        {"dead front green LED", 3, [this]() { SimFaultsOf(*device).ledStrength[SIDE_FRONT][1] = 0; },
         "White Level Error - Front", true},
        {"dead front blue LED", 3, [this]() { SimFaultsOf(*device).ledStrength[SIDE_FRONT][2] = 0; },
         "White Level Error - Front", true},
        {"white minimum above the level", 1, [this]() { Profile("WhiteDataLevelCheckMin", 4000); },
         "White Level Error - Front", true},
        {"white maximum below the level", 3, [this]() { Profile("WhiteDataLevelCheckMax", 1000); },
         "White Level Error - Front", true},
        // Each side skips the first cells its own profile value names.
        {"a dead back cell among the back's ignored cells", 1,
         [this]() {
             DeadBackCell();
             Profile("IgnorePixelsBack", 5000);
         },
         NULL, true},
        {"a dead back cell that only the front's ignored cells would hide", 1,
         [this]() {
             DeadBackCell();
             Profile("IgnorePixelsFront", 5000);
         },
         "White Level Error - Back", true},
        {"a stuck back cell among the back's ignored cells", 1,
         [this]() {
             StuckBackCell();
             Profile("IgnorePixelsBack", 5000);
         },
         NULL, true},
        {"a stuck back cell that only the front's ignored cells would hide", 1,
         [this]() {
             StuckBackCell();
             Profile("IgnorePixelsFront", 5000);
         },
         "Black Level Error - Back", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimFaultsOf(*device) = SimPhysicalFaults();
        app->WriteProfileInt("Scanner", "BlackDataLevelCheck", 1);
        app->WriteProfileInt("Scanner", "BlackDataLevelCheckMax", 8190);
        app->WriteProfileInt("Scanner", "WhiteDataLevelCheckMin", 100);
        app->WriteProfileInt("Scanner", "WhiteDataLevelCheckMax", 8190);
        app->WriteProfileInt("Scanner", "IgnorePixelsFront", 0);
        app->WriteProfileInt("Scanner", "IgnorePixelsBack", 0);
        Adjusted(c.channels);
        c.setUp();
        scanner->m_SumBufs[10].Clear();
        scanner->m_SumBufs[10].SetSize(0);
        device->ClearRecords();
        try
        {
            scanner->DataLevelCheck();
            EXPECT_EQ(nullptr, c.text) << "no error";
        }
        catch (CCmdError* e)
        {
            const CString text = MessageOf(e);
            EXPECT_STREQ(c.text ? c.text : "(none)", text);
        }
        // A failed black check never measures the white side, but keeps the new black sums.
        EXPECT_EQ(c.whiteScanned, !scanner->m_SumBufs[10].IsEmpty());
        EXPECT_EQ(scanner->m_SumBufs[8].Vector(), scanner->m_SumBufs[11].Vector());
    }
}
} // namespace

namespace
{
std::string TempFolder()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

std::vector<std::string> g_boxes;
void RecordBox(LPCSTR text, LPCSTR) { g_boxes.push_back(text); }

TEST_F(DataLevelTest, TestScanImagesReadBackAsWritten)
{
    IMGTEST_REQUIRE_TOOL(identify, "identify");
    IMGTEST_REQUIRE_TOOL(convert, "convert");
    IMGTEST_REQUIRE_TOOL(tiffinfo, "tiffinfo");
    Profile("Scan Length", 4);
    Profile("GetRawImage", 1);
    // Front LEDs of unequal light, so that each colour of the white sheet reads at its own level
    // and a swapped pair of channels shows.
    const double strength[3] = {1.0, 0.8, 0.6};
    for (int c = 0; c < 3; c++)
        SimFaultsOf(*device).ledStrength[SIDE_FRONT][c] = strength[c];
    for (int channels : {1, 3})
    {
        SCOPED_TRACE(channels);
        SimPaperOf(*device).AddSheets(SimSheet::White(), 1);
        Adjusted(channels);
        const std::string tiff = (m_dir / ("shading" + std::to_string(channels) + ".tif")).string();
        const std::string nama = TempFolder() + "nama.tif";
        fs::remove(nama);
        scanner->SaveRawAndShadingImage(tiff.c_str());
        EXPECT_EQ(4, scanner->nLines);
        EXPECT_EQ(0, scanner->bScanModeFlag); // 4 lines are not the whole length

        for (const std::string& path : {tiff, nama, std::string("shading.bmp"), std::string("nama.bmp")})
        {
            const bool isTiff = path.size() > 4 && path.substr(path.size() - 4) == ".tif";
            std::istringstream id(Identify(identify, path, "%w %h %z"));
            int w = 0, h = 0, z = 0;
            id >> w >> h >> z;
            EXPECT_EQ(5104, w) << path;
            EXPECT_EQ(4, h) << path;
            EXPECT_EQ(isTiff ? 16 : 8, z) << path;
        }
        const RunResult info = RunTool(tiffinfo + " " + Quote(tiff));
        EXPECT_NE(std::string::npos, info.out.find("Bits/Sample: 16")) << info.out;
        EXPECT_NE(std::string::npos, info.out.find("Samples/Pixel: " + std::to_string(channels))) << info.out;

        // The bitmap holds the top 8 of the 12 bits of every TIFF sample, and the white sheet is
        // bright. Red, green and blue read in that order, each at its LED's share of the light.
        const PixelMap t = ReadPixels(convert, tiff, 16);
        const PixelMap b = ReadPixels(convert, "shading.bmp", 8);
        for (int x : {0, 1000, 2552, 5103})
            for (int y : {0, 3})
            {
                std::vector<int> tv = At(t, x, y), bv = At(b, x, y);
                ASSERT_GE(tv.size(), size_t(channels)) << x;
                ASSERT_GE(bv.size(), size_t(channels)) << x;
                for (int c = 0; c < channels; c++)
                {
                    EXPECT_EQ(tv[c] >> 4, bv[c]) << x << "," << y;
                    EXPECT_GT(tv[c], 1000) << x << "," << y;
                    EXPECT_LE(tv[c], 4095) << x << "," << y;
                }
                if (channels == 3)
                {
                    EXPECT_GT(tv[0], tv[1] + 200) << "red above green at " << x << "," << y;
                    EXPECT_GT(tv[1], tv[2] + 200) << "green above blue at " << x << "," << y;
                }
            }
    }
}

TEST_F(DataLevelTest, TestScanOfTheWholeLengthSetsTheScanModeFlag)
{
    Profile("Scan Length", 0);
    Profile("GetShadingImage", 0);
    SimPaperOf(*device).AddSheets(SimSheet::White(), 1);
    Adjusted(1);
    scanner->SetResolution(300);
    scanner->SaveRawAndShadingImage((m_dir / "x.tif").c_str());
    EXPECT_EQ(scanner->GetMaxLines(), scanner->nLines);
    EXPECT_EQ(1, scanner->bScanModeFlag);
    EXPECT_FALSE(fs::exists(m_dir / "x.tif"));
    EXPECT_FALSE(fs::exists("shading.bmp"));
}

TEST_F(DataLevelTest, RawImageOfAColourLineIsInPixelOrder)
{
    IMGTEST_REQUIRE_TOOL(convert, "convert");
    // Two lines of two pixels per side in line order: R of both sides, then G, then B.
    const WORD data[2][12] = {{100, 101, 102, 103, 200, 201, 202, 203, 300, 301, 302, 303},
                              {110, 111, 112, 113, 210, 211, 212, 213, 310, 311, 312, 313}};
    scanner->SelectAdjustMode(3, 12, 300);
    scanner->SaveRawImage(&data[0][0], int(sizeof data[0]), 2, 12);
    const PixelMap px = ReadPixels(convert, "nama.tif", 16);
    ASSERT_EQ(8u, px.size());
    std::vector<int> a = At(px, 1, 0), b = At(px, 3, 1);
    a.resize(3);
    b.resize(3);
    EXPECT_EQ((std::vector<int>{101, 201, 301}), a);
    EXPECT_EQ((std::vector<int>{113, 213, 313}), b);
}

TEST_F(DataLevelTest, TestScanNeedsLineOrder)
{
    SetScanMessageProc(&RecordBox);
    g_boxes.clear();
    scanner->byScanFormat = 32;
    scanner->SaveRawAndShadingImage((m_dir / "x.tif").c_str());
    EXPECT_EQ(std::vector<std::string>{"not line order"}, g_boxes);
    EXPECT_FALSE(fs::exists(m_dir / "x.tif"));
    EXPECT_FALSE(fs::exists("shading.bmp"));
}

TEST_F(DataLevelTest, FrontBackPageIsCutToTheRequestedWidth)
{
    const struct
    {
        WORD dpi;
        int pixels;
        DWORD offsetUm; // front/back line offset in the service data
        int width;      // after the crop
    } cases[] = {
        {300, 2544, 0, 2544}, {300, 2544, 1000, 2544}, {600, 5000, 0, 5000}, {600, 4001, 2000, 4002},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, offset " << c.offsetUm);
        CServiceData page;
        scanner->ReadServiceData(page);
        page.SetDWord(0, c.offsetUm);
        scanner->WriteServiceData(page);
        SimPaperOf(*device).AddSheets(SimSheet::White(), 1);
        CImage front, back;
        scanner->ScanImageFrontBack(front, back, 0, 0, c.pixels, 200, c.dpi, c.dpi, FALSE, TRUE);
        const int shift = int(LONGLONG(c.offsetUm) * c.dpi * 10 / 254 / 1000);
        ASSERT_EQ(c.width, front.GetWidth());
        ASSERT_EQ(c.width, back.GetWidth());
        ASSERT_EQ(200 - shift, front.GetHeight());
        ASSERT_EQ(200 - shift, back.GetHeight());
        EXPECT_EQ(8, front.GetBitsPerSample());
        // Both sides see the white sheet across the kept width.
        for (CImage* image : {&front, &back})
            for (int x : {0, c.width / 2, c.width - 1})
                EXPECT_GT(image->GetLinePtr(image->GetHeight() / 2)[x], 100) << x;
        EXPECT_FALSE(scanner->IsReaderBusy());
    }
}

// The first line of the middle column that is darker than halfway between its lightest and darkest.
int FirstDarkLine(const CImage& image)
{
    const int x = image.GetWidth() / 2;
    BYTE lo = 255, hi = 0;
    for (int y = 0; y < image.GetHeight(); y++)
    {
        lo = std::min(lo, image.GetLinePtr(y)[x]);
        hi = std::max(hi, image.GetLinePtr(y)[x]);
    }
    for (int y = 0; y < image.GetHeight(); y++)
        if (image.GetLinePtr(y)[x] < (lo + hi) / 2)
            return y;
    return -1;
}

TEST_F(DataLevelTest, TheSideOffsetLinesTheBackUpWithTheFront)
{
    // The registration chart's dark leading band, on the light backing, on both faces: the side the
    // sheet reaches later is moved up by the offset, so both images show the band from one line.
    int unshifted = -1;
    for (LONG offsetUm : {0, 2000, -2000})
    {
        SCOPED_TRACE(offsetUm);
        CServiceData page;
        scanner->ReadServiceData(page);
        page.SetDWord(0, DWORD(offsetUm));
        scanner->WriteServiceData(page);
        SimPaperOf(*device).AddSheets(SimSheet::RegistChart(), 1);
        CImage front, back;
        scanner->ScanImageFrontBack(front, back, 0, 0, 2544, 200, 300, 300, FALSE, TRUE);
        const int shift = int(offsetUm * 300 * 10 / 254 / 1000); // 23 lines for 2 mm
        ASSERT_EQ(200 - std::abs(shift), front.GetHeight());
        const int edge = FirstDarkLine(front);
        EXPECT_EQ(edge, FirstDarkLine(back));
        if (offsetUm == 0)
        {
            unshifted = edge;
            ASSERT_GT(unshifted, 23) << "the page starts on the backing";
        }
        else // a later back leaves the front as it is; an earlier one moves the front up
            EXPECT_EQ(edge, offsetUm > 0 ? unshifted : unshifted + shift);
    }
}

TEST_F(DataLevelTest, PageScanWithAnEmptyTrayThrowsTheUnitsError)
{
    CImage page;
    try
    {
        scanner->ScanImage(page);
        ADD_FAILURE() << "no error";
    }
    catch (CCmdError* e)
    {
        EXPECT_FALSE(MessageOf(e).IsEmpty());
    }
    EXPECT_EQ(0, page.GetWidth());
    EXPECT_FALSE(scanner->IsReaderBusy());

    // A jam inside the page: the strips before it are no page.
    SimPaperOf(*device).AddSheets(SimSheet::White(), 2);
    SimFaultsOf(*device).jamAtRead = 2;
    scanner->SetResolution(300);
    try
    {
        scanner->ScanImage(page);
        ADD_FAILURE() << "no error after the jam";
    }
    catch (CCmdError* e)
    {
        EXPECT_FALSE(MessageOf(e).IsEmpty());
    }
    EXPECT_EQ(0, page.GetWidth());
    EXPECT_FALSE(scanner->IsReaderBusy());

    SimFaultsOf(*device) = SimPhysicalFaults();
    SimPaperOf(*device).sheet.reset();
    SimPaperOf(*device).place = SimSheetPlace::None;
    scanner->ScanImage(page);
    EXPECT_EQ(2 * 2552, page.GetWidth()); // both sides of the duplex line
    EXPECT_GT(page.GetHeight(), 3000);
}
} // namespace
