// The main dialog's adjustment chain and light adjustments against the simulated unit: the steps
// each model runs and how they are numbered, what a failed step leaves out, and what reaches the
// unit's flash.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "MainDialogFixture.h"
#include "CAdjustmentDlg.h"
#include "CCmdError.h"
#include "CCmdErrorPtr.h"
#include "CScanner.h"
#include "CWaitDeviceArrival.h"
#include "CZeltoToolDlg.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "SimMedia.h"
#include "SimPaperPath.h"
#include "resource.h"

namespace
{
// The light adjustment's wait text on its own. The standalone light test prefixes it with "wait: "
// to match what the wait-dialog hook records.
const char kLightText[] = "Wait!\nA minute to complete for Light Adjustment.";
// The registration step as Describe renders it inside a chain: a runner with the check-again and
// regist flags set, numbered 1.
const char kRegistStep[] = "runner check again, regist #1";
// The wait-dialog hook's record for the chain's light step. Here the step number sits in the wait
// text itself, ahead of the plain text.
const char kLightStep[] = "wait: No.2\n\nWait!\nA minute to complete for Light Adjustment.";
// The arrival hook's record: the dialog's m_nMode, then its font size in points as computed from
// the font height, then its wait text.
const char kArrivalStep[] = "arrival mode 2, 14 pt: Wait!\nA little more.";
// The document sensor step: a runner with a job and no flags, carrying number 0.
const char kDocumentSensorStep[] = "runner job #0";

// The members that no control reaches, for the test to call.
class CChainTestDlg : public CZeltoToolDlg
{
public:
    using CZeltoToolDlg::OnAnaproAdjustmentJob;
    using CZeltoToolDlg::OnBitAdjustmentJob;
    using CZeltoToolDlg::OnLEDAdjustmentJob;
    using CZeltoToolDlg::OnSensorAdjustmentCurrentModeJob;
};

// Fixture that turns every runner, wait and arrival dialog the jobs open into one string in
// m_steps. Each test can then compare the whole sequence of steps a job ran.
class MainDialogChainJobsTest : public MainDialogTest
{
protected:
    // The hooks are registered here, before any test body runs, so every Run in every test sees
    // them.
    MainDialogChainJobsTest()
    {
        // A whole chain of adjustments runs inside one modal main dialog: on a loaded core that
        // takes most of the common guard, which is there to catch a hang, not to time the chain.
        driver.SetModalTimeout(60000);
        // The reference dynamic_cast throws std::bad_cast if IDD_ADJUSTMENT were ever shown by
        // another class.
        driver.OnModal(IDD_ADJUSTMENT, [this](CDialog& dlg)
                       { m_steps.push_back(Describe(dynamic_cast<CAdjustmentDlg&>(dlg))); });
        driver.OnModal(
            IDD_WAIT_DIALOG,
            [this](CDialog& dlg)
            {
                // The text is taken at the dialog's first showing, before any blinking.
                m_steps.push_back("wait: " + driver.GetText(dlg, IDC_WAIT_TEXT));
                // True only if, within 3000 ms, the text turns empty while the window still
                // exists. If the window closes first, the IsWindow term makes it false. Each wait
                // dialog overwrites the flag, so the last one decides.
                m_blinked =
                    driver.PumpUntil(
                        [&] { return !::IsWindow(dlg.m_hWnd) || driver.GetText(dlg, IDC_WAIT_TEXT).empty(); },
                        3000) &&
                    ::IsWindow(dlg.m_hWnd);
            });
        // The engine's operator messages, as the program shows them.
        SetScanMessageProc([](LPCSTR text, LPCSTR caption) { MessageBoxA(nullptr, text, caption, MB_OK); });
        driver.OnModal(IDD_WAIT_DEVICE_ARRIVAL,
                       [this](CDialog& dlg)
                       {
                           // Zero-initialised so that, with no font, lfHeight is 0 and the record
                           // reads 0 pt.
                           LOGFONTA font = {};
                           if (dlg.GetFont())
                               dlg.GetFont()->GetLogFont(&font);
                           // Converts the negative logical height to points at 96 per inch with
                           // integer division. For example, lfHeight -19 gives 19*72/96 = 1368/96
                           // = 14, as in kArrivalStep.
                           const int points = -font.lfHeight * 72 / 96;
                           m_steps.push_back("arrival mode " +
                                             std::to_string(dynamic_cast<CWaitDeviceArrival&>(dlg).m_nMode) +
                                             ", " + std::to_string(points) +
                                             " pt: " + driver.GetText(dlg, IDC_WAIT_TEXT));
                       });
    }

    // Undoes the constructor's message proc, so later fixtures do not inherit the MessageBoxA
    // hook.
    ~MainDialogChainJobsTest() override { SetScanMessageProc(nullptr); }

    // Only the first call, with no simulated unit yet, loads the registry settings and clears
    // m_steps. Later calls go straight to Reopen.
    void Open(int level, const char* product = "SX-H480") override
    {
        if (sim)
        {
            Reopen(level, product);
            return;
        }
        MainDialogTest::Open(level, product);
        // The adjustments' limits are the registry values, as in the program's run.
        app->m_Scanner.LoadSettings();
        m_steps.clear();
    }
    // Every dialog these tests run is a CChainTestDlg, so a step may static_cast to it and call
    // the exposed handlers.
    void Run(std::function<void(CDialog&)> step) { MainDialogTest::Run<CChainTestDlg>(std::move(step)); }

    // Builds "runner", then the name of each set flag in array order (the first after a space, the
    // rest after ", "), then " #" and m_nNumber. For example, check-again and regist set with
    // number 1 give "runner check again, regist #1".
    static std::string Describe(const CAdjustmentDlg& dlg)
    {
        std::string what;
        // A non-null m_pJob counts as the "job" flag. The others are the dialog's BOOL members as
        // they stand.
        const std::pair<BOOL, const char*> parts[] = {{dlg.m_pJob != nullptr, "job"},
                                                      {dlg.m_bCheckSensor, "check"},
                                                      {dlg.m_bCheckSensorAgain, "check again"},
                                                      {dlg.m_bRegist, "regist"},
                                                      {dlg.m_bDFD, "dfd"},
                                                      {dlg.m_bDokotai, "dokotai"},
                                                      {dlg.m_bClearCounters, "clear counters"},
                                                      {dlg.m_bScaleRate, "scale rate"}};
        for (const auto& [on, name] : parts)
            if (on)
                what += (what.empty() ? " " : ", ") + std::string(name);
        return "runner" + what + " #" + std::to_string(dlg.m_nNumber);
    }

    // The texts of all message boxes the driver has seen since the fixture began, in order of
    // appearance.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : driver.MessageBoxes())
            texts.push_back(box.text);
        return texts;
    }

    // The jobs' files live in a per-user folder under scratch whose name carries the uid from
    // getuid.
    std::string TempPath(const char* name) const
    {
        return Scratch("sxh480-" + std::to_string(getuid()) + "/" + name);
    }
    // Reads the whole file as bytes. A missing file gives an empty vector, which the tests take as
    // "not written".
    std::vector<BYTE> TempFile(const char* name) const
    {
        std::ifstream in(TempPath(name), std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
    }

    // Reads n bytes of the simulated flash at ADJUST_DATA_ADDRESS. A failed read is recorded as a
    // test failure, but the zero-filled buffer is still returned.
    std::vector<BYTE> AdjustFlash(size_t n)
    {
        std::vector<BYTE> out(n);
        EXPECT_TRUE(SimFlashRead(*device, CScanner::ADJUST_DATA_ADDRESS, out.data(), DWORD(n)));
        return out;
    }

    // One entry per runner, wait or arrival dialog, in the order they opened.
    std::vector<std::string> m_steps;
    bool m_blinked = false;
};
} // namespace

TEST_F(MainDialogChainJobsTest, AllAdjustmentRunsTheModelsStepsNumberedThenRefreshesAndTellsTheServiceLevel)
{
    // One run of the whole chain. byKey starts it with F1 pressed on the close button instead of a
    // click on the chain's own button.
    struct Case
    {
        int level;
        const char* product;
        bool byKey;
        std::vector<std::string> steps;
    };
    // Level 5 ends with an extra clear-counters runner and shows no closing box. Level 1 expects
    // exactly one "Completed" box.
    const Case cases[] = {
        {1, "SX-H480", false, {kRegistStep, kLightStep, kArrivalStep, kDocumentSensorStep}},
        // The SX-H390 group has no document sensor step.
        {1, "SX-H390", false, {kRegistStep, kLightStep, kArrivalStep}},
        {5,
         "SX-H480",
         true,
         {kRegistStep, kLightStep, kArrivalStep, kDocumentSensorStep, "runner clear counters #0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.product) + " level " + std::to_string(c.level) +
                     (c.byKey ? " by F1" : ""));
        Open(c.level, c.product);
        // Removes any earlier table, so a stale file from a previous case cannot pass the
        // non-empty check below.
        std::filesystem::remove(TempPath("Dokotai.dat"));
        // The registration step needs the chart and the light step the white sheet. The failure
        // test below drops each in turn.
        SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
        SimPaperOf(*device).AddSheets(SimSheet::White());
        // The value before the dialog opens. The step changes it to 1234, so the count shown
        // afterwards matches the unit only if the chain refreshed.
        SetServiceField(4, 1000);
        // Only the boxes this case adds are checked.
        const size_t boxesBefore = driver.MessageBoxes().size();
        std::string countAfter;
        HWND main = NULL;
        Run(
            [&](CDialog& dlg)
            {
                // Kept so the closing box's owner can be compared with the main dialog.
                main = dlg.m_hWnd;
                // What the unit holds changes under the open dialog: only a refresh shows it.
                SetServiceField(4, 1234);
                if (c.byKey)
                    EXPECT_TRUE(driver.PressKey(driver.Item(dlg, IDC_CLOSE), VK_F1));
                else
                    EXPECT_TRUE(driver.Click(dlg, IDC_ALL_ADJUSTMENT));
                // Read while the main dialog is still open, after the chain has finished inside
                // the click or key press.
                countAfter = driver.GetText(dlg, IDC_TOTAL_COUNT);
            });
        EXPECT_EQ(m_steps, c.steps);
        EXPECT_TRUE(m_blinked) << "the light adjustment's text blinks";

        std::vector<SxhTestDriver::MessageBoxSeen> boxes(driver.MessageBoxes().begin() + long(boxesBefore),
                                                         driver.MessageBoxes().end());
        // At level 5 the chain closes with no box at all.
        EXPECT_EQ(boxes.size(), c.level == 1 ? 1u : 0u);
        if (c.level == 1 && !boxes.empty())
        {
            EXPECT_EQ(boxes[0].text, "Completed");
            EXPECT_EQ(boxes[0].caption, "SXH480 Tool");
            // The low four bits of a message box type hold its button set, so only the OK button
            // is expected.
            EXPECT_EQ(boxes[0].type & 0xF, UINT(MB_OK));
            EXPECT_EQ(boxes[0].owner, main);
        }
        // The shown count must equal the unit's current count, not the 1234 set under the open
        // dialog.
        EXPECT_EQ(countAfter, std::to_string(TotalCountOnUnit()));
        // The closing clear-counters step zeroes the count. Without it, the fed sheets raise it
        // above 1234.
        if (c.level == 5)
            EXPECT_EQ(TotalCountOnUnit(), 0u);
        else
            EXPECT_GT(TotalCountOnUnit(), 1234u) << "the fed sheets are counted";

        // The light table went into the flash and the unit was restarted once to take it up.
        const std::vector<BYTE> table = TempFile("Dokotai.dat");
        // ASSERT, so an empty table cannot compare equal to a zero-length flash read.
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(AdjustFlash(table.size()), table);
        // Exactly one such command per run. The failure test expects none when no table is
        // written.
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 1u);
    }
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogChainJobsTest, AFailedStepEndsTheChainSilentlyAndTheNextJobIsNotNumbered)
{
    struct Case
    {
        const char* name;
        // How many registration charts and white sheets are put in before the chain runs.
        int registCharts, whiteSheets;
        std::vector<std::string> steps;
        // How many boxes the failed chain itself shows.
        size_t errorBoxes;
    };
    // With no sheets the chain stops after registration. With a chart only, it stops after the
    // light step.
    const Case cases[] = {
        {"registration without its chart", 0, 0, {kRegistStep}, 1},
        {"light adjustment without a sheet", 1, 0, {kRegistStep, kLightStep}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Open(1, "SX-H480");
        SimPaperOf(*device).AddSheets(SimSheet::RegistChart(), c.registCharts);
        SimPaperOf(*device).AddSheets(SimSheet::White(), c.whiteSheets);
        // Snapshot of the flash before the run, to show afterwards that nothing was written.
        const std::vector<BYTE> flash = AdjustFlash(256);
        const size_t boxesBefore = driver.MessageBoxes().size();
        std::vector<std::string> chain;
        bool open = false;
        Run(
            [&](CDialog& dlg)
            {
                EXPECT_TRUE(driver.Click(dlg, IDC_ALL_ADJUSTMENT));
                // Copied right after the chain click, because m_steps is cleared before the lone
                // job.
                chain = m_steps;
                // The failure must leave the main dialog open, with its chain button still shown.
                open = ::IsWindow(dlg.m_hWnd) && driver.IsVisible(dlg, IDC_ALL_ADJUSTMENT);
                // Out of the chain again: a job on its own carries no number.
                m_steps.clear();
                EXPECT_TRUE(driver.Click(dlg, IDC_REGISTRATION_ADJUSTMENT));
            });
        EXPECT_EQ(chain, c.steps);
        EXPECT_TRUE(open);
        // The chain numbered its first step 1. The same registration run on its own carries 0.
        EXPECT_EQ(m_steps, std::vector<std::string>{"runner check again, regist #0"});
        std::vector<std::string> boxes = Boxes();
        // Drops the boxes that earlier cases left.
        boxes.erase(boxes.begin(), boxes.begin() + long(boxesBefore));
        // A failed chain never reports completion.
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Completed"), 0);
        // The chain's failure told once, then the lone registration's own.
        EXPECT_EQ(boxes.size(), c.errorBoxes + 1) << testing::PrintToString(boxes);
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 0u) << "no restart without a new table";
        EXPECT_EQ(AdjustFlash(256), flash);
    }
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogChainJobsTest, LightAdjustmentAloneIsNotNumberedAndAFailureSkipsTheRestart)
{
    Open(1, "SX-H480");
    Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_LIGHT_ADJUSTMENT)); });
    // No step number here, unlike kLightStep in a chain.
    EXPECT_EQ(m_steps, std::vector<std::string>{std::string("wait: ") + kLightText});
    // With no sheet fed, the only box is the paper error.
    ASSERT_EQ(Boxes(), std::vector<std::string>{"No paper"});
    EXPECT_TRUE(driver.MessageBoxes()[0].fromWorker);
    // The failure writes no table, so the command counted with these bytes is not sent.
    EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 0u);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogChainJobsTest, LightAdjustmentByPlateAsksForThePlateThenTheEmptyPathAndWritesTheTable)
{
    Open(6, "SX-H480");
    Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_LIGHT_ADJUSTMENT_BY_PLATE)); });
    // The plate version shows its wait dialog with an empty text.
    EXPECT_EQ(m_steps, std::vector<std::string>{"wait: "});
    // The plate prompt comes first, then the prompt to clear the paper path, in this order.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"白板を入れて", "搬送路をクリアにして"}));
    const std::vector<BYTE> table = TempFile("Dokotai.dat");
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(AdjustFlash(table.size()), table);
    // No sheet was fed: the plate lies in by hand.
    EXPECT_EQ(SimCommandCount(*device, 0x31), 0u);
    // Although the table was written, unlike the chain no command with these bytes follows.
    EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 0u);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogChainJobsTest, TheMembersNoControlReachesRunWhatTheyAreNamedFor)
{
    // Every run fails at its first measurement; what it posted before tells which procedure ran.
    SimFaultRule scan;
    // Added once after Open with kSimFaultForever, so the rule stays in force for every case of
    // the loop.
    scan.opcode = 0x28;
    scan.byte2 = 0x00;
    scan.times = kSimFaultForever;
    // firstText is the opening text a run must log first. writesAdjustFile says whether
    // HolmiData.dat should exist after it. handler marks a dialog member rather than a static
    // procedure.
    struct Case
    {
        const char* name;
        std::function<void(CChainTestDlg&)> run;
        const char* firstText;
        bool writesAdjustFile;
        bool handler;
    };
    // The current-mode handler and the sensor procedure log the same opening text. Only the
    // procedure writes HolmiData.dat.
    const Case cases[] = {
        {"current mode", [](CChainTestDlg& d) { d.OnSensorAdjustmentCurrentModeJob(); },
         "Sensor Adjustment Start...", false, true},
        {"bit", [](CChainTestDlg& d) { d.OnBitAdjustmentJob(); }, "Bit Adjustment...", false, true},
        {"anapro", [](CChainTestDlg& d) { d.OnAnaproAdjustmentJob(); }, "Anapro Adjustment...", false, true},
        {"LED", [](CChainTestDlg& d) { d.OnLEDAdjustmentJob(); }, "LED Adjustment...", false, true},
        {"regist", [](CChainTestDlg& d) { CZeltoToolDlg::RegistAdjustmentProc(&d); }, "Regist Adjustment",
         false, false},
        {"DFD", [](CChainTestDlg& d) { CZeltoToolDlg::DFDAdjustmentProc(&d); }, "DFD Adjustment", false,
         false},
        {"sequence", [](CChainTestDlg& d) { CZeltoToolDlg::AdjustmentSequenceProc(&d); },
         "Scale Rate Adjustment ...", false, false},
        {"sensor", [](CChainTestDlg& d) { CZeltoToolDlg::SensorAdjustmentProc(&d); },
         "Sensor Adjustment Start...", true, false},
    };
    // Opened once, so the dialog settings and the fault rule carry through all cases.
    Open(6, "SX-H480");
    SimAddFault(*device, scan);
    const std::string log = Scratch("status.log");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case's file check then reflects only its own run.
        std::filesystem::remove(TempPath("HolmiData.dat"));
        std::filesystem::remove(log);
        // Each case logs to a fresh file. The empty name afterwards stops logging before the file
        // is read.
        SetLogFile(log.c_str());
        m_steps.clear();
        Run(
            [&](CDialog& dlg)
            {
                try
                {
                    // The step's dialog was created by Run as a CChainTestDlg, so this static_cast
                    // matches its real type.
                    c.run(static_cast<CChainTestDlg&>(dlg));
                }
                catch (CCmdError* e)
                {
                    // The failed measurement may throw. Catching it keeps it inside the step, and
                    // the wrapper's scope ends at once.
                    CCmdErrorPtr own(e);
                }
            });
        SetLogFile("");
        // The first of the procedures' opening texts in the log, without the line's prefix.
        std::ifstream in(log);
        std::string line, first;
        // Stops at the first line equal to any case's opening text. The expected one must come
        // before the others, which tells apart runs whose later texts overlap.
        while (first.empty() && std::getline(in, line))
        {
            // Cuts everything up to and including ") : ". For example, a line "prefix(x) : Bit
            // Adjustment...\r" leaves "Bit Adjustment...\r".
            const size_t at = line.find(") : ");
            std::string text = at == std::string::npos ? line : line.substr(at + 4);
            // Cuts at a carriage return. With none, find gives npos and the whole text stays.
            text = text.substr(0, text.find('\r'));
            for (const Case& other : cases)
                if (text == other.firstText)
                    first = text;
        }
        EXPECT_EQ(first, c.firstText);
        EXPECT_EQ(!TempFile("HolmiData.dat").empty(), c.writesAdjustFile);
        // The handlers run theirs in the runner; the procedures are the runner's jobs themselves.
        EXPECT_EQ(m_steps,
                  c.handler ? std::vector<std::string>{"runner job #0"} : std::vector<std::string>{});
    }
}
