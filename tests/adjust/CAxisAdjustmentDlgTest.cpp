// The two axis adjustment views on an open simulated scanner.
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "CAxisAdjustmentDlg.h"
#include "CFormalAxisAdjustmentDlg.h"
#include "LocDialog.h"
#include "SimCommandHold.h"
#include "SimFaults.h"
#include "SimFrontEnd.h"
#include "SimScanState.h"
#include "resource.h"

namespace
{
// The graphs are the UI thread's; the test reads them there.
class ProbedAxisDlg : public CAxisAdjustmentDlg
{
public:
    const CSumBuf& Zoom() const { return m_ZoomGraph.m_Data; }
    const CSumBuf& Whole() const { return m_WholeGraph.m_Data; }
    const CSumBuf& Joined() const { return m_StretchGraph.m_Data; }
};

class ProbedFormalDlg : public CFormalAxisAdjustmentDlg
{
public:
    const CSumBuf& Shown(int i) const { return m_Graphs[i].m_Data; }
};

std::string Stats(const char* prefix, const CSumBuf& cells)
{
    char text[128];
    std::snprintf(text, sizeof text, "%smax = %04u  :  ave = %04u  :  min = %04u", prefix, cells.GetMax(),
                  cells.GetAverage(), cells.GetMin());
    return text;
}

class AxisTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        app->m_Scanner.ReadVitalData();
        app->m_Scanner.SetResolution(600);
        m_pixels = app->m_Scanner.GetMaxPixels();
        ASSERT_GT(m_pixels, 4344);
    }
    // The measuring scan as the unit has it: a flatbed-format simplex scan of 8 lines of three
    // channels of 12 bits at 600 x 600 dpi, in a measuring mode.
    void ExpectTheMeasuringScanReachedTheUnit()
    {
        const SimScanState& unit = SimScanOf(*device);
        ASSERT_EQ(unit.windows[0].size(), size_t(SimScanState::WINDOW_SIZE));
        EXPECT_EQ(unit.windows[0][37], 32) << "scan format";
        const SimPageLayout page = unit.Layout();
        EXPECT_EQ(page.channels, 3);
        EXPECT_EQ(page.bits, 12);
        EXPECT_EQ(page.xres, 600);
        EXPECT_EQ(page.yres, 600);
        EXPECT_EQ(page.lines, 8);
        EXPECT_EQ(unit.scanIds, std::vector<BYTE>{254}) << "one side, a measuring mode";
    }
    SimFaultRule FailReads()
    {
        SimFaultRule rule;
        rule.opcode = 0x28;
        rule.byte2 = 0x00;
        rule.times = kSimFaultForever;
        return rule;
    }
    int m_pixels = 0;
};

TEST_F(AxisTest, TheViewGraphsTheBlueLineItsZoomedRangeAndTheEndStretchesClampedToTheLine)
{
    SetProfileInt("", "Axis Adjustment Offset", 123);
    SetProfileInt("", "Axis Adjustment Gain", 45);
    ProbedAxisDlg dlg;
    ASSERT_TRUE(dlg.Create(NULL));
    dlg.ShowWindow(SW_SHOW);
    const int p = m_pixels;
    EXPECT_EQ(driver.GetText(dlg, IDC_AX_FIRST), std::to_string(p / 2 - 480));
    EXPECT_EQ(driver.GetText(dlg, IDC_AX_LAST), std::to_string(p / 2 + 480));

    driver.SetCheck(dlg, IDC_AX_START, 1);
    ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Zoom().GetSize() > 0; }, 10000));
    ExpectTheMeasuringScanReachedTheUnit();
    // The profile's offset and gain are in the first three bytes of the front end groups while the
    // view measures (the reading just taken orders the worker's writes before these reads). The
    // unit's adjust page carries the side bytes of the groups only, so the settings are where
    // they show.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(app->m_Scanner.byOffset[0][i], 123) << i;
        EXPECT_EQ(app->m_Scanner.byGain[0][i], 45) << i;
    }
    EXPECT_EQ(int(dlg.Whole().GetSize()), p);
    EXPECT_EQ(dlg.Zoom().GetSize(), 960);
    // The right stretch starts at 4344 and is cut at the end of the line.
    const int right = std::min(960, p - 4344);
    ASSERT_EQ(int(dlg.Joined().GetSize()), 960 + right);
    CSumBuf left, rightPart;
    dlg.Joined().CopyRange(left, 0, 960);
    dlg.Joined().CopyRange(rightPart, 960, 960 + right);
    EXPECT_EQ(driver.GetText(dlg, IDC_AX_ZOOM_STATS), Stats("", dlg.Zoom()));
    EXPECT_EQ(driver.GetText(dlg, IDC_AX_LEFT_STATS), Stats("Left ", left));
    EXPECT_EQ(driver.GetText(dlg, IDC_AX_RIGHT_STATS), Stats("Right ", rightPart));
    EXPECT_GT(dlg.Zoom().GetMax(), 0u);

    // The spin moves the range one pixel; "Center" brings it back; readings keep coming.
    driver.Spin(dlg, IDC_AX_SPIN, 1);
    EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(dlg, IDC_AX_FIRST) == std::to_string(p / 2 - 479); },
                                 5000));
    driver.Spin(dlg, IDC_AX_SPIN, -1);
    driver.Spin(dlg, IDC_AX_SPIN, -1);
    EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(dlg, IDC_AX_FIRST) == std::to_string(p / 2 - 481); },
                                 5000));
    driver.Click(dlg, IDC_AX_CENTER);
    EXPECT_TRUE(driver.PumpUntil(
        [&] { return driver.GetText(dlg, IDC_AX_FIRST) == std::to_string((480 + p - 480) / 2 - 480); }, 5000));

    driver.SetCheck(dlg, IDC_AX_START, 0);
    const DWORD reads = SimCommandCount(*device, 0x28, 0x00);
    driver.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(SimCommandCount(*device, 0x28, 0x00), reads) << "unchecked, the worker has ended";
    // A reading left untaken at the stop does not keep the next start from measuring.
    driver.SetCheck(dlg, IDC_AX_START, 1);
    EXPECT_TRUE(driver.PumpUntil([&] { return SimCommandCount(*device, 0x28, 0x00) > reads + 2; }, 10000));
    driver.SetCheck(dlg, IDC_AX_START, 0);
    dlg.DestroyWindow();
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(AxisTest, WithNothingStoredTheViewMeasuresAndCutsTheLineByItsDefaults)
{
    // The cells [from, to) of the blue line that a graph must show.
    struct Cells
    {
        int from, to;
    };
    const int p = m_pixels, c = p / 2;
    // The right stretch at its default start is cut by the line's end; a start stored nearer shows
    // the whole of its default width.
    const struct
    {
        const char* stored;
        DWORD value;
        Cells zoom, left, right;
    } cases[] = {
        {nullptr, 0, {c - 480, c + 480}, {42, 42 + 960}, {4344, std::min(4344 + 960, p)}},
        {"Axis Adjustment Right Start", 1000, {c - 480, c + 480}, {42, 42 + 960}, {1000, 1000 + 960}},
    };
    auto cellsOf = [](const CSumBuf& line, Cells at)
    {
        CSumBuf part;
        line.CopyRange(part, at.from, at.to);
        return part.Vector();
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.stored ? k.stored : "nothing stored");
        if (k.stored)
            SetProfileInt("", k.stored, k.value);
        ProbedAxisDlg dlg;
        ASSERT_TRUE(dlg.Create(NULL));
        dlg.ShowWindow(SW_SHOW);
        driver.SetCheck(dlg, IDC_AX_START, 1);
        ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Zoom().GetSize() > 0; }, 10000));
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(int(app->m_Scanner.byOffset[0][i]), 140) << i;
            EXPECT_EQ(int(app->m_Scanner.byGain[0][i]), 80) << i;
        }
        // One reading feeds every graph: each shows its own cells of the whole line.
        const CSumBuf& line = dlg.Whole();
        ASSERT_EQ(int(line.GetSize()), p);
        EXPECT_TRUE(dlg.Zoom().Vector() == cellsOf(line, k.zoom)) << "the zoomed range";
        std::vector<UINT> joined = cellsOf(line, k.left);
        const std::vector<UINT> right = cellsOf(line, k.right);
        joined.insert(joined.end(), right.begin(), right.end());
        EXPECT_TRUE(dlg.Joined().Vector() == joined) << "the end stretches";
        driver.SetCheck(dlg, IDC_AX_START, 0);
        dlg.DestroyWindow();
    }
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(AxisTest, AFailedReadShowsNothingAndTheNextStartMeasuresAgain)
{
    ProbedAxisDlg dlg;
    ASSERT_TRUE(dlg.Create(NULL));
    dlg.ShowWindow(SW_SHOW);
    const int rule = SimAddFault(*device, FailReads());
    driver.SetCheck(dlg, IDC_AX_START, 1);
    ASSERT_TRUE(driver.PumpUntil([&] { return SimFaultHits(*device, rule) >= 1; }, 5000));
    driver.PumpUntil([] { return false; }, 100);
    EXPECT_EQ(dlg.Zoom().GetSize(), 0);
    EXPECT_EQ(driver.GetText(dlg, IDC_AX_ZOOM_STATS), "");
    EXPECT_EQ(SimFaultHits(*device, rule), 1) << "the worker ends at the error";

    SimRemoveFault(*device, rule);
    driver.SetCheck(dlg, IDC_AX_START, 0);
    driver.SetCheck(dlg, IDC_AX_START, 1);
    EXPECT_TRUE(driver.PumpUntil([&] { return dlg.Zoom().GetSize() > 0; }, 10000));
    dlg.DestroyWindow();
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(AxisTest, TheFormalViewDrawsItsSixStretchesFromTheProfileClampedToTheLine)
{
    // K1 and K5 share their key; the right stretch then runs past the line's end.
    SetProfileInt("Axis Adjustment", "From Center To Right Center", 3000);
    const int n = m_pixels, c = n / 2;
    const struct
    {
        int from, to;
    } expected[6] = {
        {c - 2126 - 400, c - 2126 + 400},     // Left
        {c + 3000 - 3000, n},                 // Right, clamped
        {c - 480, c + 480},                   // Center
        {c - 35, c + 35},                     // Expand Center
        {c - 2126 - 70, c - 2126 + 70},       // Expand Left
        {std::min(c + 3000 - 70, n), n},      // Expand Right, clamped
    };
    ProbedFormalDlg dlg;
    driver.OnModal(IDD_FORMAL_AXIS_ADJUSTMENT,
                   [&](CDialog& shown)
                   {
                       driver.SetCheck(shown, IDC_FAX_SCAN, 1);
                       ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Shown(2).GetSize() > 0; }, 10000));
                       ExpectTheMeasuringScanReachedTheUnit();
                       for (int i = 0; i < 6; ++i)
                           EXPECT_EQ(int(dlg.Shown(i).GetSize()), expected[i].to - expected[i].from) << i;
                       driver.Click(shown, IDC_FAX_CLOSE);
                   });
    EXPECT_EQ(LocDoModal(dlg, IDD_FORMAL_AXIS_ADJUSTMENT), IDCANCEL);
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AxisTest, ClosingWhileTheWorkerIsInsideACommandJoinsIt)
{
    SimCommandHold hold(*device, 0x28, 0x00, 10000);
    std::thread releaser;
    {
        ProbedFormalDlg dlg;
        driver.OnModal(IDD_FORMAL_AXIS_ADJUSTMENT,
                       [&](CDialog& shown)
                       {
                           driver.SetCheck(shown, IDC_FAX_SCAN, 1);
                           ASSERT_TRUE(hold.WaitUntilHeld(5000));
                           releaser = std::thread(
                               [&]
                               {
                                   std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                   hold.Release();
                               });
                           driver.Click(shown, IDC_FAX_CLOSE);
                       });
        LocDoModal(dlg, IDD_FORMAL_AXIS_ADJUSTMENT);
    }
    releaser.join();
    const DWORD reads = SimCommandCount(*device, 0x28, 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(SimCommandCount(*device, 0x28, 0x00), reads);
    EXPECT_EQ(hold.HeldCount(), 1);
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace
