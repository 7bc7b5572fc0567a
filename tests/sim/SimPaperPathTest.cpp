// Sheets through the paper path: where a chart's edges land in the page, the sensor bits while
// the motors carry a sheet, the eject after a page, the counters, and the sensors that follow
// the paper.
#include <gtest/gtest.h>

#include <cmath>

#include "SimBytes.h"
#include "SimScanFixture.h"
#include "SimSensors.h"

namespace
{
const DWORD kTray = 0x01000000, kRegist = 0x02000000, kExit = 0x00000100;

class PaperPathTest : public SimScanTest
{
protected:
    void SetUp() override
    {
        SimScanTest::SetUp();
        device->SetClock([this] { return now; });
    }

    DWORD Status()
    {
        CByteArray word;
        scanner->ReadSensorStatus(word);
        return SimGetBe(word.GetData(), 4);
    }

    DWORD Counter(size_t offset)
    {
        CByteArray page;
        scanner->ReadServiceData(page);
        return SimGetBe(page.GetData() + offset, 4);
    }

    ULONGLONG now = 1000;
};

// Lines of column x whose 8-bit level lies below the threshold.
std::vector<int> DarkLines(const ScanPage& page, int x, int threshold)
{
    std::vector<int> lines;
    for (int y = 0; y < page.lines; y++)
        if (page.At(y, 0, 0, x) < threshold)
            lines.push_back(y);
    return lines;
}

TEST_F(PaperPathTest, ChartEdgesLandWhereMarginsAndScalesPutThem)
{
    struct Case
    {
        int on, off;       // regist words, 600-dpi dots
        WORD factory, user; // scales, Q15
    };
    const Case cases[] = {
        {0, 0, 0x8000, 0x8000}, {-100, 100, 0x8000, 0x8000}, {40, -30, 0x8000, 0x8000},
        {0, 0, 33000, 0x8000},  {0, 0, 0x8000, 32000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.on << " " << c.off << " " << c.factory << " " << c.user);
        scanner->SetResistData(WORD(c.off), WORD(c.on));
        scanner->SetFactoryScale(c.factory);
        scanner->SetUserScale(c.user);
        Configure(300, 1, 8, false, 14 * 300, true);
        Registers(38, 7, 1432, 2581, 1577);
        SimSheet chart = SimSheet::RegistChart();
        chart.lengthMm = 120; // short, to keep the test fast
        Paper().AddSheets(chart);
        ScanPage page = ScanAndRead(0);

        const int lead = int(std::floor((80 - c.on) * 300 / 600.0));
        const int sheet = int(std::lround(120 * 300 / 25.4 * 0.9975 * c.factory / 32768.0 * c.user / 32768.0));
        const int trail = int(std::floor((80 + c.off) * 300 / 600.0));
        ASSERT_EQ(lead + sheet + trail, page.lines);
        for (int x : {425, 2126})
        {
            // The dark band starts at the leading edge; the black fill follows the trailing edge.
            std::vector<int> dark = DarkLines(page, x, 1024);
            ASSERT_FALSE(dark.empty());
            EXPECT_EQ(lead, dark.front()) << x;
            EXPECT_GT(page.At(lead - 1, 0, 0, x), 2000);
            EXPECT_GT(page.At(lead + sheet - 1, 0, 0, x), 2000);
            EXPECT_LT(page.At(lead + sheet, 0, 0, x), 1024);
        }
    }
}

TEST_F(PaperPathTest, MotorsCarryASheetPastTheSensorsAndOut)
{
    Paper().AddSheets(SimSheet::White());
    EXPECT_EQ(kTray, Status());
    scanner->StartPickMotor(200, FALSE, FALSE);
    scanner->StartMainMotor(300, FALSE, FALSE);
    // 150 mm/s under the main motor: registration at 25 mm, exit at 90 mm, out after 100 mm.
    struct Step
    {
        ULONGLONG ms;
        DWORD bits;
    };
    const Step steps[] = {{0, 0}, {100, 0}, {200, kRegist}, {700, kRegist | kExit}, {2200, kExit}, {2700, 0}};
    Status(); // picks the sheet
    const ULONGLONG start = now;
    for (const Step& s : steps)
    {
        now = start + s.ms;
        EXPECT_EQ(s.bits, Status()) << s.ms;
    }
    EXPECT_TRUE(scanner->IsPaperEjected());
    scanner->StopMainMotor();
    scanner->StopPickMotor();
    EXPECT_EQ(1u, Counter(4));
    EXPECT_EQ(1u, Counter(28));
}

TEST_F(PaperPathTest, FeedScanCarriesTheSheetOutAfterItsPage)
{
    Paper().AddSheets(SimSheet::White(), 2);
    EXPECT_EQ(1, scanner->TryLoadPaper());
    EXPECT_EQ(kTray | kRegist, Status());
    Configure(200, 1, 8, false, 200);
    ScanPage page = ScanAndRead(0);
    EXPECT_EQ(200, page.lines);
    EXPECT_FALSE(scanner->IsPaperEjected());
    EXPECT_EQ(kTray | kExit, Status());
    now += 400;
    EXPECT_TRUE(scanner->IsPaperEjected());
    // The next feed scan picks the second sheet by itself; the tray is then empty.
    page = ScanAndRead(0);
    now += 400;
    EXPECT_EQ(0u, Status());
    EXPECT_EQ(2u, Counter(4));
    EXPECT_EQ(2u, Counter(28));
    EXPECT_EQ(0u, Counter(32));
}

TEST_F(PaperPathTest, SensorsFollowThePaperAndTheScripts)
{
    CByteArray ad;
    scanner->ReadAdValues(ad);
    const BYTE idle2 = ad[2];
    EXPECT_LT(ad[3], 80);
    Paper().AddSheets(SimSheet::White());
    scanner->ReadAdValues(ad);
    EXPECT_LT(ad[2], idle2 - 20); // the sheet over the feed sensor
    EXPECT_GE(ad[3], 80);

    // The double-feed value of each fed sheet follows the block's target word.
    CMsgBuffer block(64);
    block.SetWord(6, 180);
    scanner->WriteDfdData(block);
    ASSERT_EQ(1, scanner->TryLoadPaper());
    EXPECT_EQ(107 + 10, scanner->ReadDfdValue());

    // Ultrasonic page: paper flag while the sheet is in the path, levels from the script.
    CByteArray uss;
    scanner->ReadUssData(uss);
    EXPECT_EQ(0x04, uss[42]);
    SimPlayUss(*device, {{500, 120, 30}, {500, 90, 60}});
    scanner->ReadUssData(uss);
    EXPECT_EQ(120, uss[7]);
    EXPECT_EQ(30, uss[8]);
    now += 600;
    scanner->ReadUssData(uss);
    EXPECT_EQ(90, uss[7]);
    EXPECT_EQ(60, uss[8]);

    // Keys, cover and flapper over time: clear, then each bit steadily in turn.
    scanner->TryEjectPaper();
    Paper().tray.clear();
    SimPlayInputs(*device, {{1500, 0}, {1500, 0x80000000}, {1500, 0x04000000}, {1500, 0x00000400}});
    const DWORD expected[] = {0, 0x80000000, 0x04000004 & 0x04000000, 0x00000400};
    for (DWORD bits : expected)
    {
        EXPECT_EQ(bits, Status());
        now += 1500;
    }
}
TEST_F(PaperPathTest, StaticScansSeeTheSheetUnderTheLineAndTheBackSideLagsByItsOffset)
{
    Configure(300, 1, 12, false, 4);
    Registers(0, 7, 700, 1300, 800);
    const double backing = ScanAndRead(254).Mean(0, 0, 1200);
    Paper().AddSheets(SimSheet::White());
    ASSERT_EQ(1, scanner->TryFeedPaper());
    const double sheet = ScanAndRead(254).Mean(0, 0, 1200);
    EXPECT_LT(sheet, backing * 0.95);
    ASSERT_EQ(1, scanner->TryEjectPaper()); // back to the tray
    EXPECT_NEAR(backing, ScanAndRead(254).Mean(0, 0, 1200), 3);
    EXPECT_EQ(1u, Paper().tray.size());

    // 2117 um between the sides: 25 lines at 300 dpi.
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
        page.resize(128);
        SimPutBe(page.data(), 2117, 4);
    }
    Paper().tray.clear();
    SimSheet chart = SimSheet::RegistChart();
    chart.lengthMm = 60;
    Paper().AddSheets(chart);
    scanner->SetResistData(0, 0);
    Configure(300, 1, 8, true, 14 * 300, true);
    ScanPage page = ScanAndRead(0);
    const std::vector<int> front = DarkLines(page, 425, 1024);
    std::vector<int> back;
    for (int y = 0; y < page.lines; y++)
        if (page.At(y, 0, 1, 425) < 1024)
            back.push_back(y);
    ASSERT_FALSE(front.empty());
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(40, front.front());
    EXPECT_EQ(40 + 25, back.front());
}
} // namespace
