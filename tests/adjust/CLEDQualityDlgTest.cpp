// The LED quality sweep on an open simulated scanner.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>

#include "AppFixture.h"
#include "CLEDQualityDlg.h"
#include "LocDialog.h"
#include "SimCommandHold.h"
#include "SimFaults.h"
#include "SimFrontEnd.h"
#include "resource.h"

namespace
{
// The histories are the UI thread's; the test reads them there.
class ProbedLEDQualityDlg : public CLEDQualityDlg
{
public:
    // Counts the entries in the maximum history, which grows by one per kept measurement.
    // SweepEnded is true only once the worker has started and is no longer running.
    int Measured() const { return int(m_Maximum.GetSize()); }
    bool SweepEnded() const { return m_Worker.IsStarted() && !m_Worker.IsRunning(); }
};

// Reads whitespace-separated numbers until the end of the file or the first token that is not a
// number. A missing file gives an empty vector.
std::vector<long> ReadLines(const std::string& path)
{
    std::vector<long> out;
    std::ifstream in(path);
    long v = 0;
    while (in >> v)
        out.push_back(v);
    return out;
}

class LEDQualityTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        char temp[MAX_PATH] = "";
        ::GetTempPathA(sizeof temp, temp);
        m_temp = temp;
        // Old history files in the temporary folder are removed, so Exists and ReadLines see only
        // what this test saves.
        for (const char* f : {"Minimum.txt", "Maximum.txt", "Average.txt"})
            std::remove((m_temp + f).c_str());
    }
    void Run(std::function<void(ProbedLEDQualityDlg&, CDialog&)> step)
    {
        ProbedLEDQualityDlg dlg;
        driver.OnModal(IDD_LED_QUALITY, [&](CDialog& shown) { step(dlg, shown); });
        LocDoModal(dlg, IDD_LED_QUALITY);
        EXPECT_TRUE(driver.Failures().empty());
    }
    bool Exists(const char* name) { return std::ifstream(m_temp + name).good(); }
    // Collects the register pages sent with command 0xE1 that carried data, in the order they were
    // sent.
    std::vector<SimAfeRegisters> AdjustPages()
    {
        std::vector<SimAfeRegisters> out;
        for (const SimRecord& r : device->Records())
            if (r.cdb[0] == 0xE1 && !r.dataOut.empty())
                out.push_back(SimAfeRegisters::FromPage(r.dataOut));
        return out;
    }
    std::string m_temp;
};

TEST_F(LEDQualityTest, TheSweepStepsEveryLedBySixteenAndSavesItsHistories)
{
    // The gain is preset so the front bar opens at 100. One line right makes it 101 and writes
    // that back to the setting byte.
    app->m_Scanner.byGain[0][0] = 100;
    const WORD ledBefore = app->m_Scanner.wLedInUse[SIDE_FRONT][LED_RED];
    int measured = 0;
    Run(
        [&](ProbedLEDQualityDlg& dlg, CDialog& shown)
        {
            EXPECT_TRUE(driver.IsEnabled(shown, IDC_LQ_SAVE));
            EXPECT_TRUE(driver.IsEnabled(shown, IDC_LQ_GAIN_BACK));
            EXPECT_EQ(driver.GetPos(driver.Item(shown, IDC_LQ_GAIN_FRONT)), 100);
            driver.Scroll(shown, IDC_LQ_GAIN_FRONT, SB_LINERIGHT);
            EXPECT_EQ(app->m_Scanner.byGain[0][0], 101) << "the bar writes its setting byte";
            EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(shown, IDC_LQ_GAIN_FRONT_VALUE) == "101"; }, 2000));

            driver.Click(shown, IDC_LQ_SAVE);
            // Save with empty histories creates no file.
            EXPECT_FALSE(Exists("Maximum.txt")) << "nothing measured, nothing written";

            device->ClearRecords();
            driver.Click(shown, IDC_LQ_START);
            ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Measured() >= 4; }, 20000)) << dlg.Measured();
            driver.Click(shown, IDC_LQ_STOP);
            measured = dlg.Measured();
            driver.Click(shown, IDC_LQ_SAVE);
            driver.Click(shown, IDC_LQ_OK);
        });
    // One step of 16 per measurement, from 0, on every LED of both sides.
    const std::vector<SimAfeRegisters> pages = AdjustPages();
    ASSERT_GE(pages.size(), size_t(measured));
    for (int k = 0; k < measured; ++k)
        for (int side = 0; side < 2; ++side)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(pages[size_t(k)].led[side][c], 16 * k) << k << " " << side << " " << c;
    EXPECT_EQ(app->m_Scanner.wLedInUse[SIDE_FRONT][LED_RED], ledBefore) << "the sweep's LED values are put back";
    EXPECT_EQ(app->m_Scanner.byGain[0][0], 101) << "the bar's value stays";

    const std::vector<long> maximum = ReadLines(m_temp + "Maximum.txt");
    const std::vector<long> minimum = ReadLines(m_temp + "Minimum.txt");
    const std::vector<long> average = ReadLines(m_temp + "Average.txt");
    ASSERT_EQ(maximum.size(), size_t(measured));
    ASSERT_EQ(minimum.size(), size_t(measured));
    ASSERT_EQ(average.size(), size_t(measured));
    // Each saved line keeps minimum <= average <= maximum, with a maximum above zero.
    for (size_t i = 0; i < maximum.size(); ++i)
        EXPECT_TRUE(minimum[i] <= average[i] && average[i] <= maximum[i] && maximum[i] > 0) << i;
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

// Left alone, the sweep ends by itself after its 512 passes, the last with every LED at 8176. The
// unit refuses every scan, so that each pass is quick; a pass sends its LED values before its scan.
TEST_F(LEDQualityTest, AWholeSweepEndsByItselfAfterItsLastPass)
{
    SimFaultRule noScan;
    noScan.opcode = 0x1B;
    noScan.times = kSimFaultForever;
    // Every 0x1B scan is refused with this sense, so passes fail quickly and the sweep reaches its
    // end within 30 s.
    noScan.sense = SimSense::Of(5, 0x2400);
    SimAddFault(*device, noScan);
    bool ended = false;
    int measured = 0;
    Run(
        [&](ProbedLEDQualityDlg& dlg, CDialog& shown)
        {
            device->ClearRecords();
            // Counts are reset, so the 0xE1 count below covers only this sweep.
            SimResetCommandCounts(*device);
            driver.Click(shown, IDC_LQ_START);
            // Nobody looks at the graph: hidden, it is not painted again at every one of the passes.
            shown.ShowWindow(SW_HIDE);
            ended = driver.PumpUntil([&] { return dlg.SweepEnded(); }, 30000);
            measured = dlg.Measured();
            shown.ShowWindow(SW_SHOW);
            driver.Click(shown, IDC_LQ_OK);
        });
    ASSERT_TRUE(ended);
    EXPECT_EQ(measured, 512);
    EXPECT_EQ(SimCommandCount(*device, 0xE1), 512u) << "one pass, one set of LED values";
    const std::vector<SimAfeRegisters> pages = AdjustPages();
    ASSERT_FALSE(pages.empty());
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pages.back().led[side][c], 8176) << side << " " << c;
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

// "&Start" while a sweep runs neither restarts it from the first LED value nor clears its histories.
TEST_F(LEDQualityTest, StartDuringASweepLeavesItRunning)
{
    int before = 0, lowest = 0, measured = 0;
    Run(
        [&](ProbedLEDQualityDlg& dlg, CDialog& shown)
        {
            device->ClearRecords();
            driver.Click(shown, IDC_LQ_START);
            ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Measured() >= 3; }, 20000)) << dlg.Measured();
            before = dlg.Measured();
            driver.Click(shown, IDC_LQ_START);
            // Tracks the smallest history size after the second Start. A drop below before would
            // mean the histories were cleared.
            lowest = dlg.Measured();
            EXPECT_TRUE(driver.PumpUntil(
                [&]
                {
                    lowest = std::min(lowest, dlg.Measured());
                    return dlg.Measured() >= before + 3;
                },
                20000))
                << dlg.Measured();
            driver.Click(shown, IDC_LQ_STOP);
            measured = dlg.Measured();
            driver.Click(shown, IDC_LQ_OK);
        });
    EXPECT_GE(lowest, before) << "the histories were kept";
    const std::vector<SimAfeRegisters> pages = AdjustPages();
    ASSERT_GE(pages.size(), size_t(measured));
    for (int k = 0; k < measured; ++k)
        ASSERT_EQ(pages[size_t(k)].led[SIDE_FRONT][0], 16 * k) << "one sweep, step by step: " << k;
}

TEST_F(LEDQualityTest, StopEndsTheSweepAndFailedMeasurementsAreDroppedSilently)
{
    SimFaultRule rule;
    rule.opcode = 0x28;
    rule.byte2 = 0x00;
    rule.times = kSimFaultForever;
    // Every 0x28 command with second byte 0x00 fails for the whole test.
    SimAddFault(*device, rule);
    Run(
        [&](ProbedLEDQualityDlg& dlg, CDialog& shown)
        {
            driver.Click(shown, IDC_LQ_START);
            ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Measured() >= 5; }, 10000));
            driver.Click(shown, IDC_LQ_STOP);
            const int measured = dlg.Measured();
            const DWORD commands = SimCommandCount(*device, 0x28, 0x00);
            driver.PumpUntil([] { return false; }, 200);
            // Neither the history nor the 0x28 count changes in the 200 ms after Stop.
            EXPECT_EQ(dlg.Measured(), measured);
            EXPECT_EQ(SimCommandCount(*device, 0x28, 0x00), commands) << "no worker after Stop";
            EXPECT_LT(measured, 512);
            driver.Click(shown, IDC_LQ_OK);
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(LEDQualityTest, ClosingWhileTheWorkerIsInsideACommandJoinsIt)
{
    // The first 0x28 0x00 command is held for up to 10 s. The release thread below answers it
    // after 300 ms, while OK is already closing the dialog.
    SimCommandHold hold(*device, 0x28, 0x00, 10000);
    std::thread releaser;
    Run(
        [&](ProbedLEDQualityDlg&, CDialog& shown)
        {
            driver.Click(shown, IDC_LQ_START);
            ASSERT_TRUE(hold.WaitUntilHeld(5000));
            releaser = std::thread(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    hold.Release();
                });
            driver.Click(shown, IDC_LQ_OK);
        });
    releaser.join();
    const DWORD commands = SimCommandCount(*device, 0x28, 0x00);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The count stays still after the join, and only one command was held, so the worker did not
    // outlive the dialog.
    EXPECT_EQ(SimCommandCount(*device, 0x28, 0x00), commands) << "the worker ended with the dialog";
    EXPECT_EQ(hold.HeldCount(), 1);
}

TEST_F(LEDQualityTest, ARefusedTemporaryFolderSavesNothingAnywhere)
{
    RefusedTempFolder refused(Scratch("current"));
    Run(
        [&](ProbedLEDQualityDlg& dlg, CDialog& shown)
        {
            driver.Click(shown, IDC_LQ_START);
            ASSERT_TRUE(driver.PumpUntil([&] { return dlg.Measured() >= 1; }, 20000));
            driver.Click(shown, IDC_LQ_STOP);
            driver.Click(shown, IDC_LQ_SAVE);
            driver.Click(shown, IDC_LQ_OK);
        });
    // With the temporary folder refused, Save writes no file into the current folder, and no
    // message box appears.
    EXPECT_EQ(refused.WrittenHere(), std::vector<std::string>{});
    EXPECT_TRUE(driver.MessageBoxes().empty());
}
} // namespace
