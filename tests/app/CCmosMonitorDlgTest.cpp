// The CMOS monitor, live from the simulated unit's image sensor.
#include <atomic>
#include <array>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AppFixture.h"
#include "CCmdError.h"
#include "CCmosMonitorDlg.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "SimCommandHold.h"
#include "SimDevice.h"
#include "SimFaults.h"
#include "SimPhysicalFaults.h"
#include "SimScanState.h"
#include "SimVendorState.h"
#include "ThreadCensus.h"
#include "resource.h"

namespace
{
// Drives the CMOS monitor dialog modally against the simulated unit and checks what it shows,
// sends to the unit and writes to disk. SetUp opens the simulator for each test. Run registers one
// modal handler on its first use and afterwards only swaps the step that handler calls, so each
// run executes the latest step, presses Close, and then requires monitoring to be off. Rows and
// Lines parse the statistics text and the files the dialog writes. AddFault and SimCommandHold
// make unit commands fail or stall. RunSweep uses a SweepCase to check a debug sweep's file line
// by line.
struct SweepCase
{
    // The dialog button that starts the sweep.
    int button;
    // Name given to CCmosMonitorDlg::GetSweepFilePath to find the file the sweep writes.
    const char* file;
    // Becomes the skip count of a fault rule on opcode 0x1B, and decides whether one message box
    // is expected.
    int failAtScan; // -1: none
    // Exact number of lines the sweep file must hold.
    size_t lines;
    int sign;   // +1: non-decreasing, -1: non-increasing
    int change; // at least this much from the first step to the last
    int bar;    // one of the swept values' bars
    int last;   // where the swept values are left
};

class CmosMonitorTest : public AppTest
{
protected:
    // Runs before each test. Every test starts at user level 1 with the simulated unit opened by
    // name, and the registry key makes profile settings go to the registry.
    void SetUp() override
    {
        InstallSimulator();
        // A failed open stops the test here, because every later step talks to the device.
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        app->m_nUserLevel = 1;
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
    }
    // Runs the monitor with one step, then presses Close.
    void Run(std::function<void(CCmosMonitorDlg&)> step)
    {
        // OnModal is registered only once per fixture. The handler reads m_step through this, so
        // reassigning m_step below is enough for later runs, and a second registration is never
        // stacked.
        if (!m_ruled)
        {
            m_ruled = true;
            driver.OnModal(IDD_CMOS_MONITOR,
                           [this](CDialog& d)
                           {
                               m_step(static_cast<CCmosMonitorDlg&>(d));
                               // Close is pressed after the step even if an ASSERT inside the step
                               // returned early, so LocDoModal always returns.
                               driver.Click(d, IDCANCEL);
                           });
        }
        m_step = std::move(step);
        CCmosMonitorDlg dlg;
        // The dialog must end through Cancel, stop its monitoring on the way out, and leave no
        // driver failures behind.
        EXPECT_EQ(LocDoModal(dlg, IDD_CMOS_MONITOR), IDCANCEL);
        EXPECT_FALSE(dlg.IsMonitoring());
        EXPECT_TRUE(driver.Failures().empty());
    }
    CScanner& Scanner() { return app->m_Scanner; }
    // The values the monitor starts from: its LED words come from the adjusted blocks.
    void Baseline(int gain, int offset, WORD led)
    {
        for (int b = 0; b < AFE_GROUP_BYTES; b++)
        {
            Scanner().byGain[0][b] = BYTE(gain);
            Scanner().byOffset[0][b] = BYTE(offset);
        }
        for (auto& side : Scanner().wLedAdjusted)
            for (WORD& w : side)
                w = led;
    }
    // One sweep in gray at 100 dpi against the unit's front end: one line per step, each in line
    // with the one before (noise aside), and the whole sweep moving the level.
    void RunSweep(const SweepCase& c)
    {
        // Every message box is answered with OK, so a sweep's error box cannot block the run. The
        // boxes are still recorded for the count checked below.
        driver.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
        // A full sweep takes hundreds of captures, so the modal is allowed 30 seconds instead of
        // the default.
        driver.SetModalTimeout(30000);
        Baseline(0, 10, 600);
        int fault = -1;
        if (c.failAtScan >= 0)
        {
            SimFaultRule rule;
            rule.opcode = 0x1B;
            rule.skip = c.failAtScan;
            // The fault id is kept so the rule can be removed after the run and cannot leak into
            // later commands.
            fault = SimAddFault(*device, rule);
        }
        Run(
            [&](CCmosMonitorDlg& d)
            {
                // Gray at 100 dpi, matching the one-line-per-step file checked below.
                Select(d, 1, 0);
                driver.Click(d, c.button);
                EXPECT_EQ(driver.GetPos(driver.Item(d, c.bar)), c.last) << "the bars show where the values were left";
            });
        if (fault >= 0)
            SimRemoveFault(*device, fault);
        // A sweep ended by the failing rule reports it in exactly one box; a full sweep shows
        // none.
        EXPECT_EQ(driver.MessageBoxes().size(), c.failAtScan >= 0 ? 1u : 0u) << c.file;
        const std::vector<std::string> lines = Lines(std::string(CCmosMonitorDlg::GetSweepFilePath(c.file)));
        ASSERT_EQ(lines.size(), c.lines) << c.file;
        int prev[2] = {0, 0};
        int first[2] = {0, 0};
        int violations = 0;
        for (size_t i = 0; i < lines.size(); i++)
        {
            int v[2] = {0, 0};
            char cr = 0;
            // A line passes only if it holds two comma-separated numbers followed directly by a
            // carriage return.
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d,%d%c", &v[0], &v[1], &cr), 3) << lines[i];
            EXPECT_EQ(cr, '\r');
            for (int s = 0; s < 2; s++)
            {
                if (i == 0)
                    first[s] = v[s];
                // The unit's noise may move a value by a count or two between steps.
                else if ((v[s] - prev[s]) * c.sign < -3)
                    ++violations;
                prev[s] = v[s];
            }
        }
        EXPECT_EQ(violations, 0) << c.file;
        // The last line must have moved past the first by more than change in the sweep's
        // direction. With sign -1, change 100, first 400 and last 250: (250-400)*-1 = 150 > 100
        // passes.
        for (int s = 0; s < 2; s++)
            EXPECT_GT((prev[s] - first[s]) * c.sign, c.change) << c.file << " side " << s;
    }
    // Set by the first Run so the modal handler is registered only once.
    bool m_ruled = false;
    // The step the registered handler calls. It is replaced before each DoModal.
    std::function<void(CCmosMonitorDlg&)> m_step;
    // Gray (item 1) or colour (item 0) at one of the four resolutions (item 0..3: 100..600 dpi).
    void Select(CDialog& d, int colourItem, int resolutionItem)
    {
        driver.SelectItem(d, IDC_CMON_COLOR, colourItem);
        driver.SelectItem(d, IDC_CMON_RESOLUTION, resolutionItem);
    }
    // Pumps messages until the front statistics text starts with prefix (rfind at position 0), or
    // until ms milliseconds pass. Returns whether it got there.
    bool WaitStats(CDialog& d, const char* prefix, DWORD ms = 5000)
    {
        return driver.PumpUntil([&] { return driver.GetText(d, IDC_CMON_FRONT_STATS).rfind(prefix, 0) == 0; }, ms);
    }
    // The maximum, minimum and average of each "X : Max = ..., Min = ..., Avg = ..." row.
    static std::vector<std::array<int, 3>> Rows(const std::string& text)
    {
        std::vector<std::array<int, 3>> rows;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
        {
            char name = 0;
            std::array<int, 3> v{};
            if (std::sscanf(line.c_str(), "%c : Max = %d, Min = %d, Avg = %d", &name, &v[0], &v[1], &v[2]) == 4)
                rows.push_back(v);
        }
        return rows;
    }
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    int AddFault(int opcode, int byte2 = -1)
    {
        SimFaultRule rule;
        rule.opcode = opcode;
        rule.byte2 = byte2;
        rule.times = kSimFaultForever;
        return SimAddFault(*device, rule);
    }
};

TEST_F(CmosMonitorTest, AtTheMonitorLevelItWatchesBothSidesInColourAndTheBarsMoveTheValues)
{
    // At this level monitoring starts on its own in colour; the tests at level 1 click Monitor to
    // start it.
    app->m_nUserLevel = 4;
    Scanner().wXResolution = 250; // not offered: becomes 200, then 300 at this level
    Run(
        [&](CCmosMonitorDlg& d)
        {
            EXPECT_EQ(driver.Items(driver.Item(d, IDC_CMON_RESOLUTION)),
                      (std::vector<std::string>{"100", "200", "300", "600"}));
            EXPECT_EQ(driver.GetCurSel(driver.Item(d, IDC_CMON_RESOLUTION)), 2);
            EXPECT_EQ(driver.GetCurSel(driver.Item(d, IDC_CMON_COLOR)), 0);
            EXPECT_FALSE(driver.IsEnabled(d, IDC_CMON_BLACK));
            EXPECT_FALSE(driver.IsEnabled(d, IDC_CMON_GET_LED_QUALITY));
            // The Monitor check box must become checked without any click.
            ASSERT_TRUE(driver.PumpUntil([&] { return driver.GetCheck(d, IDC_CMON_MONITOR) == BST_CHECKED; }, 2000));
            EXPECT_TRUE(d.IsMonitoring());
            ASSERT_TRUE(WaitStats(d, "R : Max = "));
            EXPECT_EQ(Scanner().wXResolution, 300);
            EXPECT_EQ(Scanner().wChannels, 3);
            const auto front = Rows(driver.GetText(d, IDC_CMON_FRONT_STATS));
            const auto back = Rows(driver.GetText(d, IDC_CMON_BACK_STATS));
            ASSERT_EQ(front.size(), 3u);
            ASSERT_EQ(back.size(), 3u);
            for (const auto& r : front)
                EXPECT_TRUE(r[0] >= r[2] && r[2] >= r[1] && r[0] > 0) << r[0] << " " << r[1] << " " << r[2];

            // A page step of a gain bar goes straight into group 0 and its value static; the next
            // captures carry it to the unit.
            const BYTE gain = Scanner().byGain[0][AFE_BACK_GREEN];
            driver.Scroll(d, 1042, SB_PAGERIGHT);
            // One page step adds 25 to the gain byte. The test checks the model right away and the
            // value label (1043) only after pumping.
            EXPECT_EQ(Scanner().byGain[0][AFE_BACK_GREEN], gain + 25);
            EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(d, 1043) == std::to_string(gain + 25); }, 2000));
            driver.Scroll(d, 1060, SB_RIGHT);
            EXPECT_EQ(Scanner().wLedInUse[SIDE_BACK][LED_OPP_RED], 8191);
            driver.Scroll(d, 1060, SB_PAGELEFT);
            // From the right end, 8191, one page left takes away 819, leaving 7372.
            EXPECT_EQ(Scanner().wLedInUse[SIDE_BACK][LED_OPP_RED], 8191 - 819);
            driver.Scroll(d, 1002, SB_THUMBPOSITION, 1234);
            EXPECT_EQ(Scanner().wLedInUse[SIDE_FRONT][LED_RED], 1234);
            // The end-of-scroll notification carries a position but must not move the value.
            driver.Scroll(d, 1002, SB_ENDSCROLL, 99);
            EXPECT_EQ(Scanner().wLedInUse[SIDE_FRONT][LED_RED], 1234);
            const DWORD e1 = SimCommandCount(*device, 0xE1);
            // Waits for at least two more 0xE1 commands after the bar changes, with monitoring
            // still running.
            EXPECT_TRUE(driver.PumpUntil([&] { return SimCommandCount(*device, 0xE1) > e1 + 1; }, 3000));

            // Set LED copies group 0 and the LED words to the adjusted values without a command.
            const DWORD before = SimCommandCount(*device, 0xE1);
            // Monitoring is switched off first, so no capture can add an 0xE1 between the count
            // and the check after Set LED.
            driver.Click(d, IDC_CMON_MONITOR);
            EXPECT_FALSE(d.IsMonitoring());
            driver.Click(d, IDC_CMON_SET_LED);
            EXPECT_EQ(SimCommandCount(*device, 0xE1), before);
            EXPECT_EQ(0, std::memcmp(Scanner().byGain[1], Scanner().byGain[0], AFE_GROUP_BYTES));
            EXPECT_EQ(0, std::memcmp(Scanner().wLedAdjusted, Scanner().wLedInUse, sizeof Scanner().wLedInUse));
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(CmosMonitorTest, GraySheetFeederLinesSplitIntoFrontAndBackHalves)
{
    // With the back side dead in the simulator, the back half of each gray line is dark and the
    // front half lit.
    SimFaultsOf(*device).deadSide[SIDE_BACK] = true;
    Baseline(0, 10, 1500);
    Run(
        [&](CCmosMonitorDlg& d)
        {
            Select(d, 1, 0);
            driver.Click(d, IDC_CMON_MONITOR);
            ASSERT_TRUE(WaitStats(d, "F : Max = "));
            const auto f = Rows(driver.GetText(d, IDC_CMON_FRONT_STATS));
            ASSERT_TRUE(driver.PumpUntil([&] { return driver.GetText(d, IDC_CMON_BACK_STATS).rfind("B : ", 0) == 0; },
                                         1000));
            const auto b = Rows(driver.GetText(d, IDC_CMON_BACK_STATS));
            ASSERT_EQ(f.size(), 1u);
            ASSERT_EQ(b.size(), 1u);
            // The lit front half against the dark back half.
            EXPECT_GT(f[0][1], b[0][0]) << "front min above back max";
            // Gray at 100 dpi is one channel at 100 dpi in the scanner object.
            EXPECT_EQ(Scanner().wChannels, 1);
            EXPECT_EQ(Scanner().wXResolution, 100);
        });
}

TEST_F(CmosMonitorTest, TheLongMeasuringScanServesWhenTheProfileAsksForIt)
{
    struct
    {
        DWORD ugoke;
        bool longScan;
    } const cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases)
    {
        SetProfileInt("Zeduzur", "Ugoke", c.ugoke);
        SimResetCommandCounts(*device);
        Run(
            [&](CCmosMonitorDlg& d)
            {
                Select(d, 1, 0);
                driver.Click(d, IDC_CMON_MONITOR);
                ASSERT_TRUE(WaitStats(d, "F : Max = "));
            });
        // The long scan reads its profile count of lines, the short one eight.
        EXPECT_EQ(Scanner().nLines, c.longScan ? 256 : 8) << c.ugoke;
    }
}

TEST_F(CmosMonitorTest, ACaptureErrorBlanksTheLineAndMonitoringGoesOn)
{
    Run(
        [&](CCmosMonitorDlg& d)
        {
            Select(d, 1, 0);
            driver.Click(d, IDC_CMON_MONITOR);
            ASSERT_TRUE(WaitStats(d, "F : Max = "));
            // From here every matching command fails until the rule is removed, so each capture
            // fails.
            const int id = AddFault(0x1B);
            ASSERT_TRUE(driver.PumpUntil(
                [&] { return driver.GetText(d, IDC_CMON_FRONT_STATS) == "F : Max =   0, Min =   0, Avg =   0"; },
                3000));
            const int hits = SimFaultHits(*device, id);
            // More than two further hits show that capturing keeps being retried while the fault
            // stays.
            EXPECT_TRUE(driver.PumpUntil([&] { return SimFaultHits(*device, id) > hits + 2; }, 3000));
            SimRemoveFault(*device, id);
            EXPECT_TRUE(driver.PumpUntil(
                [&] { return Rows(driver.GetText(d, IDC_CMON_FRONT_STATS)).at(0)[0] > 0; }, 3000))
                << "captures that succeed again show again";
        });
    EXPECT_TRUE(driver.MessageBoxes().empty()) << "capture errors are dropped";
}

TEST_F(CmosMonitorTest, CommandErrorsOfTheButtonsAreToldOrSwallowedAndMonitoringResumes)
{
    struct
    {
        int button;
        int opcode;
        bool told;
    } const cases[] = {
        {IDC_CMON_GET_LED, 0xE0, true},         {IDC_CMON_SAVE_TO_FLASH, -1, true},
        {IDC_CMON_READ_LED, 0xE1, true},        {IDC_CMON_FEED, -1, false},
        {IDC_CMON_PAPER_OUT, -1, false},        {IDC_CMON_LIGHT_ADJUST, -1, false},
        {IDC_CMON_SAVE_TO_FILE, -1, false},
    };
    driver.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDOK);
    for (const auto& c : cases)
    {
        const size_t boxes = driver.MessageBoxes().size();
        Run(
            [&](CCmosMonitorDlg& d)
            {
                // Saving first gives Read LED a file to read. Without one it sends no command, as
                // the LED file test shows.
                driver.Click(d, IDC_CMON_SAVE_LED);
                Select(d, 1, 0);
                driver.Click(d, IDC_CMON_MONITOR);
                ASSERT_TRUE(WaitStats(d, "F : Max = "));
                const int id = AddFault(c.opcode);
                driver.Click(d, c.button);
                // The rule goes right after the click, so the captures of resumed monitoring
                // succeed and the 0x1B count can rise.
                SimRemoveFault(*device, id);
                EXPECT_TRUE(d.IsMonitoring()) << "monitoring is back after the command";
                const DWORD scans = SimCommandCount(*device, 0x1B);
                EXPECT_TRUE(driver.PumpUntil([&] { return SimCommandCount(*device, 0x1B) > scans; }, 3000));
            });
        // Only the buttons marked told add one box. The others swallow their errors.
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + (c.told ? 1 : 0)) << c.button;
        if (c.told)
        {
            const auto& box = driver.MessageBoxes().back();
            // A told error comes in a topmost box with an empty caption and some text.
            EXPECT_EQ(box.caption, "");
            EXPECT_TRUE(box.type & MB_TOPMOST);
            EXPECT_FALSE(box.text.empty());
        }
    }
    EXPECT_TRUE(driver.FileDialogs().empty()) << "a failed capture asks for no file";
}

TEST_F(CmosMonitorTest, SaveToFlashStoresTheValuesInUseAndLightAdjustShowsItsLine)
{
    Run(
        [&](CCmosMonitorDlg& d)
        {
            // Bars 1002 and 1007 set front red to 1111 and back blue to 2222, which the flash
            // read-back expects.
            driver.Scroll(d, 1002, SB_THUMBPOSITION, 1111);
            driver.Scroll(d, 1007, SB_THUMBPOSITION, 2222);
            Scanner().byGain[0][AFE_FIRST0] = 33;
            driver.Click(d, IDC_CMON_SAVE_TO_FLASH);
            CSetting back;
            // Reads the stored light-adjust data back from the unit into a fresh CSetting.
            Scanner().ReadLightAdjustData(&back);
            EXPECT_EQ(back.wLedGray[SIDE_FRONT][LED_RED], 1111);
            EXPECT_EQ(back.wLedGray[SIDE_BACK][LED_BLUE], 2222);
            // Group 0's first gain byte lands in the gray group of the stored data.
            EXPECT_EQ(back.byGain[AFE_GROUP_GRAY][0], 33);

            // Colour at 300 dpi: the adjustment of that mode, then its line and the new values.
            Select(d, 0, 2);
            driver.Click(d, IDC_CMON_LIGHT_ADJUST);
            const auto front = Rows(driver.GetText(d, IDC_CMON_FRONT_STATS));
            const auto back2 = Rows(driver.GetText(d, IDC_CMON_BACK_STATS));
            ASSERT_EQ(front.size(), 3u);
            ASSERT_EQ(back2.size(), 3u);
            EXPECT_GT(Scanner().wLedInUse[SIDE_FRONT][LED_GREEN], 1000) << "the adjustment ran";
            EXPECT_EQ(Scanner().wXResolution, 300);
            EXPECT_EQ(Scanner().wChannels, 3);
            // Bar 1003 must follow the front green value that the adjustment left.
            EXPECT_EQ(driver.GetPos(driver.Item(d, 1003)), Scanner().wLedInUse[SIDE_FRONT][LED_GREEN]);
            EXPECT_NE(Scanner().wLedInUse[SIDE_FRONT][LED_RED], 1111) << "the bars show what the adjustment left";
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(CmosMonitorTest, ALineSavedAsTheWhiteOrBlackFileIsRewrittenAsTripletsLastPlaneFirst)
{
    // Red dark, green half, blue full: the three planes of a colour line are told apart by level.
    Baseline(0, 10, 0);
    for (WORD* side : {Scanner().wLedAdjusted[SIDE_FRONT], Scanner().wLedAdjusted[SIDE_BACK]})
    {
        side[LED_GREEN] = 700;
        side[LED_BLUE] = 1500;
    }
    Scanner().wChannels = 3;
    Scanner().SetResolution(100, 100);
    struct
    {
        const char* name;
        bool triplets;
    } const cases[] = {{"line.txt", false}, {"cwhite.txt", true}, {"cblack.txt", true}};
    for (const auto& c : cases)
    {
        const std::string path = Scratch(c.name);
        // The answer's predicate matches only when the file dialog count reaches picker, so each
        // case's path goes to that case's own dialog.
        const size_t picker = driver.FileDialogs().size() + 1;
        driver.AnswerFileDialog([this, picker](const SxhFileDialogInfo&) { return driver.FileDialogs().size() == picker; },
                                path);
        Run([&](CCmosMonitorDlg& d) { driver.Click(d, IDC_CMON_SAVE_TO_FILE); });
        std::vector<long> cells;
        for (const std::string& l : Lines(path))
            cells.push_back(std::stol(l));
        ASSERT_FALSE(cells.empty()) << c.name;
        ASSERT_EQ(cells.size() % 3, 0u);
        // Mean per plane uses i / third, and mean per triplet slot uses i % 3. With 300 cells,
        // third is 100: cell 150 goes to plane 1, and in triplet mode to slot 0.
        const size_t third = cells.size() / 3;
        // Mean level per plane (thirds) or per triplet position.
        double level[3] = {0, 0, 0};
        for (size_t i = 0; i < cells.size(); i++)
            level[c.triplets ? i % 3 : i / third] += double(cells[i]) / double(third);
        // In the white and black files the first slot of each triplet is blue, the brightest, and
        // the last is red, the darkest.
        if (c.triplets)
            EXPECT_TRUE(level[0] > level[1] + 100 && level[1] > level[2] + 100)
                << c.name << ": blue, green, red: " << level[0] << " " << level[1] << " " << level[2];
        else
            EXPECT_TRUE(level[2] > level[1] + 100 && level[1] > level[0] + 100)
                << c.name << ": red, green, blue planes: " << level[0] << " " << level[1] << " " << level[2];
    }
    ASSERT_FALSE(driver.FileDialogs().empty());
    const SxhFileDialogInfo& picker = driver.FileDialogs().back();
    // The last dialog was a save dialog, with txt as its default extension and with hidden
    // read-only and overwrite prompt.
    EXPECT_FALSE(picker.open);
    EXPECT_EQ(picker.defExt, "txt");
    EXPECT_EQ(picker.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
}

TEST_F(CmosMonitorTest, ShadingIsOfferedOnlyWhenBothTablesFitTheLine)
{
    // Gray duplex at 100 dpi; the tables are sized against the line the scanner object describes.
    struct
    {
        int blackDelta, whiteDelta;
        bool offered;
    } const cases[] = {{0, 0, true}, {-2, 0, false}, {0, 4, false}, {100000, 0, false}};
    driver.AnswerMessageBoxContaining("No Shading Data.", IDOK);
    for (const auto& c : cases)
    {
        Scanner().wChannels = 1;
        Scanner().SetResolution(100, 100);
        Scanner().byScanFormat = 16;
        Scanner().bDuplex = 1;
        // Duplex doubles the cell count: one line's pixels for each side.
        const int cells = 2 * Scanner().GetPixelsPerLine();
        // Buffer 8 is filled dark (100) and buffer 9 bright (512); the deltas size them against
        // cells.
        Scanner().m_SumBufs[8].SetSize(cells + c.blackDelta);
        Scanner().m_SumBufs[8].Fill(100);
        Scanner().m_SumBufs[9].SetSize(cells + c.whiteDelta);
        Scanner().m_SumBufs[9].Fill(512);
        const size_t boxes = driver.MessageBoxes().size();
        Run(
            [&](CCmosMonitorDlg& d)
            {
                EXPECT_EQ(bool(d.IsShadingAvailable()), c.offered);
                // The click happens in every case. Where shading is not offered it must raise the
                // box and leave the check off.
                driver.Click(d, IDC_CMON_WITH_SHADING);
                EXPECT_EQ(driver.GetCheck(d, IDC_CMON_WITH_SHADING) == BST_CHECKED, c.offered);
                // While shading is on, the resolution and colour lists are locked.
                EXPECT_EQ(driver.IsEnabled(d, IDC_CMON_RESOLUTION), !c.offered);
                EXPECT_EQ(driver.IsEnabled(d, IDC_CMON_COLOR), !c.offered);
                if (c.offered)
                {
                    driver.Click(d, IDC_CMON_MONITOR);
                    ASSERT_TRUE(WaitStats(d, "F : Max = "));
                    const auto f = Rows(driver.GetText(d, IDC_CMON_FRONT_STATS));
                    EXPECT_GT(f.at(0)[0], 0);
                    // Turning shading off unlocks the lists again.
                    driver.Click(d, IDC_CMON_WITH_SHADING);
                    EXPECT_TRUE(driver.IsEnabled(d, IDC_CMON_RESOLUTION));
                }
            });
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + (c.offered ? 0 : 1)) << c.blackDelta << " " << c.whiteDelta;
        if (!c.offered)
        {
            // A refused shading click shows one box with this caption and text.
            EXPECT_EQ(driver.MessageBoxes().back().caption, " KqTool.exe");
            EXPECT_EQ(driver.MessageBoxes().back().text, "No Shading Data.");
        }
    }
}

TEST_F(CmosMonitorTest, TheLedFileKeepsTheValuesAndAMissingLastValueReadsAsZero)
{
    const std::string path = std::string(CCmosMonitorDlg::GetLedFilePath());
    Run(
        [&](CCmosMonitorDlg& d)
        {
            Scanner().byGain[0][AFE_FIRST1] = 17;
            Scanner().byOffset[0][AFE_FIRST2] = 9;
            Scanner().wLedInUse[SIDE_BACK][LED_OPP_BLUE] = 4321;
            driver.Click(d, IDC_CMON_SAVE_LED);
            const std::vector<std::string> lines = Lines(path);
            // Eighteen key and value pairs, each key on its own line followed by its value.
            ASSERT_EQ(lines.size(), 36u);
            EXPECT_EQ(lines[0], "Gain Front and Red");
            EXPECT_EQ(lines[2], "Offset Front and Red");
            EXPECT_EQ(lines[4], "Gain Back and Blue");
            EXPECT_EQ(lines[5], "17");
            EXPECT_EQ(lines[10], "Offset Green");
            EXPECT_EQ(lines[11], "9");
            EXPECT_EQ(lines[12], "LED Front Red");
            EXPECT_EQ(lines[34], "LED Back Opposite Blue");
            EXPECT_EQ(lines[35], "4321");

            // Edited by hand: an unknown key, a word value, and the last key without its value.
            {
                // The file is truncated and rewritten, with an unknown key, a gain of 300 that
                // does not fit a byte, and a final key with no value.
                std::ofstream out(path, std::ios::trunc);
                out << "Gain Front and Red\n300\nSomething Else\n5\nLED Back Green\n2500\n"
                       "LED Back Opposite Blue\n";
            }
            Scanner().wLedInUse[SIDE_BACK][LED_OPP_BLUE] = 77;
            const DWORD e1 = SimCommandCount(*device, 0xE1);
            driver.Click(d, IDC_CMON_READ_LED);
            // Only the low byte of 300 is kept: 300 & 0xFF = 44.
            EXPECT_EQ(Scanner().byGain[0][AFE_FIRST0], 300 & 0xFF);
            EXPECT_EQ(Scanner().wLedInUse[SIDE_BACK][LED_GREEN], 2500);
            EXPECT_EQ(Scanner().wLedInUse[SIDE_BACK][LED_OPP_BLUE], 0);
            EXPECT_EQ(Scanner().byGain[0][AFE_FIRST1], 17) << "fields the file does not name stay";
            EXPECT_EQ(driver.GetPos(driver.Item(d, 1006)), 2500) << "the bars show the values read";
            // Reading the file sends the values in one 0xE1 command.
            EXPECT_EQ(SimCommandCount(*device, 0xE1), e1 + 1) << "the values are sent";

            std::filesystem::remove(path);
            driver.Click(d, IDC_CMON_READ_LED);
            // With the file removed, the count stays where the successful read left it.
            EXPECT_EQ(SimCommandCount(*device, 0xE1), e1 + 1) << "no file: nothing happens";
        });
}

TEST_F(CmosMonitorTest, TheOffsetSweepLowersTheDarkestCellStepByStep)
{
    // Offset sweep: 256 lines falling by more than 100, bar 1048 left at 255.
    RunSweep({IDC_CMON_DEBUG_OFFSET, "DebugOffset.txt", -1, 256, -1, 100, 1048, 255});
    EXPECT_EQ(Scanner().byOffset[0][AFE_BACK_BLUE], 255);
}

TEST_F(CmosMonitorTest, TheGainSweepRaisesTheBrightestCellStepByStep)
{
    // Gain sweep: 256 lines rising by more than 1000, bar 1046 left at 255.
    RunSweep({IDC_CMON_DEBUG_GAIN, "DebugGain.txt", -1, 256, +1, 1000, 1046, 255});
    EXPECT_EQ(Scanner().byGain[0][AFE_FRONT_RED], 255);
}

// The light sweep's 4095 steps are cut short by a failing scan, which also shows how a sweep ends
// on a command error: told, the file closed with the steps so far, the values left there.
TEST_F(CmosMonitorTest, TheLightSweepRaisesTheBrightestCellAndEndsAtACommandError)
{
    // Skip 150 on the failing rule: 150 lines rising by more than 150, bar 1064 left at 150.
    RunSweep({IDC_CMON_DEBUG_LIGHT, "DebugLight.txt", 150, 150, +1, 150, 1064, 150});
    EXPECT_EQ(Scanner().wLedInUse[SIDE_BACK][LED_OPP_GREEN], 150);
    EXPECT_EQ(Scanner().wLedInUse[SIDE_FRONT][LED_RED], 150);
}

TEST_F(CmosMonitorTest, ClosingWhileTheWorkerIsInACommandWaitsForItAndLeavesNoThreadOrLamp)
{
    // A first run, so the window layer's own threads are up before counting.
    Run([&](CCmosMonitorDlg& d) { driver.Click(d, IDC_CMON_MONITOR); });
    // The census is taken only after the first run, so threads started by that run are not counted
    // as newcomers.
    const ThreadCensus before;
    // These live outside the step, so the hold and the releaser outlive the dialog, and the thread
    // can be joined after Run returns.
    std::unique_ptr<SimCommandHold> hold;
    std::atomic<bool> released{false};
    std::thread releaser;
    Run(
        [&](CCmosMonitorDlg& d)
        {
            Select(d, 1, 0);
            driver.Click(d, IDC_CMON_MONITOR);
            ASSERT_TRUE(WaitStats(d, "F : Max = "));
            // The next image read waits inside the unit until it is let go.
            hold = std::make_unique<SimCommandHold>(*device, 0x28, 0x00, 3000);
            // The timer hands the worker its next capture, so the loop must run meanwhile.
            ASSERT_TRUE(driver.PumpUntil([&] { return hold->HeldCount() > 0; }, 3000));
            // Releases the held command after 300 ms. The step then returns, and Close is pressed
            // while the worker is still inside the command.
            releaser = std::thread(
                [&]
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    released = true;
                    hold->Release();
                });
        });
    // Close must have waited for the worker's command, so the release must already have happened
    // by now.
    EXPECT_TRUE(released) << "the dialog closed before the worker's command had ended";
    if (releaser.joinable())
        releaser.join();
    // Threads started since the census get up to ten seconds to end, and none may remain.
    EXPECT_EQ(before.NewcomersLeftAfter(std::chrono::seconds(10)), "");
    EXPECT_FALSE(SimScanOf(*device).pageActive) << "no page is left lit";
    // Closing leaves no page active and every LED bit cleared and off in the simulated unit.
    EXPECT_EQ(SimVendorOf(*device).ledBits, 0);
    EXPECT_FALSE(SimVendorOf(*device).ledsOn);
}
} // namespace
