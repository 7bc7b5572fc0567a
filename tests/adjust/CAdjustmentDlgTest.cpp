// The adjustment runner on an open simulated scanner, run as its callers run it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "CAdjustmentDlg.h"
#include "CCmdError.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SimFaults.h"
#include "SimFlash.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "SimVendorState.h"
#include "VendorRecords.h"
#include "WinTime.h"
#include "resource.h"

namespace
{
// A runner whose worker never ends cannot be closed by any user action, so a test that would
// hang on one ends the test process with a message instead.
class HangGuard
{
public:
    HangGuard(int seconds, const char* what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; }))
              {
                  std::fprintf(stderr, "FAILED: %s did not end within %d s\n", what, seconds);
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

class AdjustmentDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        device->ClearRecords();
        driver.SetModalTimeout(30000);
        driver.OnModal(IDD_ADJUSTMENT, [this](CDialog& shown) {
            ++opened;
            if (inside)
                inside(shown);
        });
    }
    // Runs the dialog as its callers do; inside runs within its loop.
    INT_PTR Run(CAdjustmentDlg& dlg, std::function<void(CDialog&)> step = nullptr)
    {
        HangGuard guard(40, "the adjustment runner");
        opened = 0;
        inside = step;
        return LocDoModal(dlg, IDD_ADJUSTMENT);
    }
    // The boxes shown since the first n.
    std::vector<std::string> BoxesFrom(size_t n) const
    {
        std::vector<std::string> texts;
        for (size_t i = n; i < driver.MessageBoxes().size(); ++i)
            texts.push_back(driver.MessageBoxes()[i].text);
        return texts;
    }
    SimVendorState Unit()
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        return SimVendorOf(*device);
    }
    int opened = 0;
    std::function<void(CDialog&)> inside;
};

struct Gate
{
    std::atomic<bool> open{false};
    // Bounded in real time (the scaled clock would make it a fraction of the test's own pumping),
    // so a rule that breaks fails the test instead of hanging it.
    bool Wait() const
    {
        for (int i = 0; i < 2000 && !open; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return open;
    }
};
} // namespace

TEST_F(AdjustmentDlgTest, ShowsOnlyTheNewestTextAndOnlyTheWorkerEndsIt)
{
    struct Job
    {
        Gate gate;
        bool released = false;
    } job;
    CAdjustmentDlg dlg;
    dlg.m_nNumber = 3;
    dlg.m_pJobArgument = &job;
    dlg.m_pJob = [](void* p) -> int {
        auto* j = static_cast<Job*>(p);
        GetScanner()->SetStatusText("one");
        GetScanner()->SetStatusText("two");
        GetScanner()->SetStatusText("three");
        j->released = j->gate.Wait();
        return 0;
    };
    const INT_PTR result = Run(dlg, [&](CDialog& shown) {
        EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(shown, IDC_ADJUSTMENT_TEXT) == "No.3\n\nthree"; },
                                     5000));
        EXPECT_FALSE(driver.IsVisible(shown, IDC_ADJUSTMENT_PICTURE));
        EXPECT_EQ(driver.GetText(shown.m_hWnd), "Adjustment");
        // Neither Esc nor Enter ends a running adjustment.
        driver.PressKey(shown.m_hWnd, VK_ESCAPE);
        driver.PressKey(shown.m_hWnd, VK_RETURN);
        driver.Close(shown.m_hWnd);
        driver.PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(::IsWindow(shown.m_hWnd));
        job.gate.open = true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(job.released);
    EXPECT_EQ(app->m_Scanner.m_StatusList.GetCount(), 0) << "the older texts were taken and deleted";
    EXPECT_TRUE(driver.MessageBoxes().empty());
    EXPECT_TRUE(driver.Failures().empty());
}

// What a job posts just before it ends is taken with its run, so no text of it opens the next run.
TEST_F(AdjustmentDlgTest, TheLastTextsOfARunGoWithIt)
{
    CAdjustmentDlg dlg;
    dlg.m_pJob = [](void*) {
        GetScanner()->SetStatusText("last but one");
        GetScanner()->SetStatusText("last");
        return 0;
    };
    EXPECT_EQ(Run(dlg), 1);
    CMessage* left = GetScanner()->PopStatusMessage();
    EXPECT_EQ(left, nullptr);
    delete left;
}

TEST_F(AdjustmentDlgTest, JobEndingAtOnceGivesOneAndAFailingJobTwo)
{
    struct Case
    {
        CAdjustmentDlg::ADJUSTMENTJOB job;
        INT_PTR result;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {[](void*) { return 0; }, 1, {}},
        {[](void*) { return 7; }, 1, {}},
        // Below 0: the job failed and showed its own message.
        {[](void*) { return -1; }, 2, {}},
        {[](void*) -> int { throw new CCmdError("Adjustment failed."); }, 2, {"Adjustment failed."}},
    };
    for (const Case& c : cases)
    {
        CAdjustmentDlg dlg;
        dlg.m_pJob = c.job;
        const size_t before = driver.MessageBoxes().size();
        EXPECT_EQ(Run(dlg), c.result);
        EXPECT_EQ(opened, 1) << "the dialog shows for at least one tick";
        EXPECT_EQ(BoxesFrom(before), c.boxes);
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AdjustmentDlgTest, DefaultSequenceRunsItsStepsAndAFailingStepEndsItWithTwo)
{
    SetServiceField(4, 500);
    SetServiceField(68, 1200);
    {
        CAdjustmentDlg dlg;
        dlg.m_bClearCounters = TRUE;
        dlg.m_bSecondObjectPosition = TRUE;
        EXPECT_EQ(Run(dlg), 1);
    }
    const std::vector<BYTE> page = ServicePage();
    EXPECT_EQ(page[4] | page[5] | page[6] | page[7], 0);
    EXPECT_EQ(page[68] | page[69] | page[70] | page[71], 0);
    const std::vector<std::string> ops = Opcodes();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[0].substr(0, 5), "31 00");
    EXPECT_EQ(ops[1].substr(0, 5), "31 04");
    EXPECT_TRUE(driver.MessageBoxes().empty());

    // The page cannot be written back: one top-most box with the untranslated text, result 2.
    SetServiceField(4, 500);
    SimFaultRule rule;
    rule.opcode = 0x2A;
    rule.sense = SimSense::Of(4, 0x4400);
    SimAddFault(*device, rule);
    {
        CAdjustmentDlg dlg;
        dlg.m_bClearCounters = TRUE;
        EXPECT_EQ(Run(dlg), 2);
    }
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
    EXPECT_TRUE(driver.MessageBoxes()[0].type & MB_TOPMOST);
    EXPECT_TRUE(driver.MessageBoxes()[0].fromWorker);
    EXPECT_EQ(ServicePage()[6], 500 >> 8) << "the counters stay as they were";
    EXPECT_EQ(ServicePage()[7], 500 & 0xFF);
    EXPECT_TRUE(driver.Failures().empty());
}

// The double-feed calibration with the registry's defaults: receive level 107 within 2, paper
// factor 150, thickness 100.
class DfdCalibrationTest : public AdjustmentDlgTest
{
protected:
    void SetUp() override
    {
        AdjustmentDlgTest::SetUp();
        app->m_Scanner.LoadSettings();
        // The sheet must stop over the exit sensor before it has passed it: at the fixture's fast
        // clock it would pass within fewer status reads than the sanitizers allow.
        SxhSetTimeScaleForTest(0.2);
    }
    // The light sent before each A/D read and the receive level the unit answered.
    struct Reading
    {
        int light;
        int level;
    };
    void RecordReadings()
    {
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = 0x55;
        rule.times = kSimFaultForever;
        rule.when = [this](SimDevice& d) {
            readings.push_back({int(d.Store().GetInt("dfd.light", SimSensors::kDfdLightIdle)), SimAdChannels(d)[2]});
            return false;
        };
        SimAddFault(*device, rule);
    }
    int LightsSent() const { return int(SimCommandCount(*device, 0xFF, 0x80)); }
    std::vector<BYTE> DfdBlock()
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        const std::vector<BYTE>* block = device->Store().FindBlob("dfd.block");
        return block ? *block : std::vector<BYTE>();
    }
    static int Word(const std::vector<BYTE>& b, size_t at) { return b[at] << 8 | b[at + 1]; }
    std::vector<Reading> readings;
};

TEST_F(DfdCalibrationTest, FindsTheLightWithASheetAtTheSensorAndTheCoefficientFromFedSheets)
{
    SimPaperOf(*device).AddSheets(SimSheet::White(), 3);
    SimResetCommandCounts(*device);
    RecordReadings();
    CAdjustmentDlg dlg;
    dlg.m_bDFD = TRUE;
    EXPECT_EQ(Run(dlg), 1);
    EXPECT_EQ(BoxesFrom(0), std::vector<std::string>{});

    // The light climbs from 0 one step a pass while the level is above 107 + 2, and stops at the
    // first light that puts it within 107 +- 2.
    const int lights = LightsSent();
    ASSERT_GT(lights, 0);
    ASSERT_GE(readings.size(), size_t(lights));
    for (int i = 0; i < lights; ++i)
        EXPECT_EQ(readings[i].light, i);
    for (int i = 0; i + 1 < lights; ++i)
        EXPECT_GT(readings[i].level, 109) << "light " << i;
    EXPECT_NEAR(readings[lights - 1].level, 107, 2);
    EXPECT_EQ(device->Store().GetInt("dfd.light"), DWORD(lights - 1)) << "the unit holds the found light";

    // v = 107 + (c* - c) / 2 on the unit: the first pass starts from the paper detect level and
    // doubles its step, which lands on c*; so one sheet for the light and two for the search.
    const std::vector<BYTE> block = DfdBlock();
    ASSERT_EQ(block.size(), 64u);
    EXPECT_EQ(Word(block, 0), 0);
    EXPECT_EQ(Word(block, 2), 107 * 150);
    EXPECT_EQ(Word(block, 4), 100);
    EXPECT_NEAR(107 + (SimSensors::kDfdCoefficient - Word(block, 6)) / 2, 107, 2);
    EXPECT_NEAR(app->m_Scanner.ReadDfdValue(), 107, 2);
    EXPECT_EQ(SimPaperOf(*device).fedSheets, 3);
    // The recording rule points into this test.
    SimClearFaultRules(*device);
    const SimVendorState v = Unit();
    EXPECT_FALSE(v.mainMotor.running);
    EXPECT_FALSE(v.pickMotor.running);
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(DfdCalibrationTest, EachFailureShowsItsOwnBoxAndEndsTheRunWithTwo)
{
    // The cover opens as the unit takes the first FF command of that sub-code.
    auto OpenCoverAt = [](int sub) {
        return [sub](SimDevice& d) {
            SimFaultRule open;
            open.opcode = 0xFF;
            open.byte2 = sub;
            open.when = [](SimDevice& unit) {
                SimFaultsOf(unit).coverOpen = true;
                return false;
            };
            SimAddFault(d, open);
        };
    };
    struct Case
    {
        const char* name;
        int sheets;
        std::function<void(SimDevice&)> fault;
        const char* box; // empty: "NG" with the unit's last double-feed value
        int lightsSent;  // -1: not checked
    };
    const Case cases[] = {
        {"no sheet", 0, nullptr, "Not Paper", 0},
        {"cover opened as the sheet is awaited", 1, OpenCoverAt(0x20), "Cover Open.", 0},
        {"cover opened during the light search", 1, OpenCoverAt(0x80), "Cover Open.", 1},
        {"IR receiver dead", 1, [](SimDevice& d) { SimSensorsOf(d).irReceiverDead = true; }, "DFD Adjustment Fault.",
         256},
        // The coefficient search feeds sheets of its own; the feeder's own error ends it.
        {"no sheet left for the coefficient search", 1, nullptr, "No page was found in the feeder.", -1},
        {"every sheet double-fed", 5, [](SimDevice& d) { SimFaultsOf(d).doubleFeed = true; }, "", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SimClearFaultRules(*device);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimFaultsOf(*device) = SimPhysicalFaults();
            SimSensorsOf(*device).irReceiverDead = false;
            SimPaperPath& path = SimPaperOf(*device);
            path.tray.clear();
            path.sheet.reset();
            path.place = SimSheetPlace::None;
            path.leadMm = 0;
            path.fedSheets = 0;
            path.AddSheets(SimSheet::White(), c.sheets);
            if (c.fault)
                c.fault(*device);
        }
        SimResetCommandCounts(*device);
        const size_t before = driver.MessageBoxes().size();
        CAdjustmentDlg dlg;
        dlg.m_bDFD = TRUE;
        EXPECT_EQ(Run(dlg), 2);
        std::string box = c.box;
        if (box.empty())
        {
            box = "NG   " + std::to_string(app->m_Scanner.ReadDfdValue());
            EXPECT_EQ(SimPaperOf(*device).fedSheets, 5) << "one sheet for the light, four passes";
        }
        EXPECT_EQ(BoxesFrom(before), std::vector<std::string>{box});
        if (c.lightsSent >= 0)
        {
            EXPECT_EQ(LightsSent(), c.lightsSent);
        }
        const SimVendorState v = Unit();
        EXPECT_FALSE(v.mainMotor.running);
        EXPECT_FALSE(v.pickMotor.running);
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AdjustmentDlgTest, RegistrationAndScaleRateRunFromTheSequenceAndAMissingChartEndsItWithTwo)
{
    // A healthy unit with both charts on the tray: both steps store their values. The limits come
    // from the registry values, as in the program's run.
    app->m_Scanner.LoadSettings();
    SimPaperOf(*device).AddSheets(SimSheet::RegistChart());
    SimPaperOf(*device).AddSheets(SimSheet::ScaleChart());
    {
        CAdjustmentDlg dlg;
        dlg.m_bRegist = TRUE;
        dlg.m_bScaleRate = TRUE;
        EXPECT_EQ(Run(dlg), 1);
    }
    EXPECT_EQ(BoxesFrom(0), std::vector<std::string>{});
    WORD scale = 0;
    app->m_Scanner.GetFactoryScale(&scale);
    EXPECT_NE(scale, 0x8000) << "the chart's ratio is stored";
    EXPECT_NEAR(scale, 32768 / 0.9975, 40);

    // No sheet for the scale chart: the step's failure ends the run with 2 and one box.
    app->m_Scanner.SetFactoryScale(0x8000);
    {
        CAdjustmentDlg dlg;
        dlg.m_bScaleRate = TRUE;
        EXPECT_EQ(Run(dlg), 2);
    }
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
    app->m_Scanner.GetFactoryScale(&scale);
    EXPECT_EQ(scale, 0x8000) << "the old scale stays";
}

TEST_F(AdjustmentDlgTest, PaperWaitsOnTheSimulatedPaperPath)
{
    // A sheet passes the exit sensor in 2 s of the unit's time; at the fixture's fast clock that
    // is less real time than twenty status reads may take under the sanitizers.
    SxhSetTimeScaleForTest(0.2);
    // Each wait runs as the runner's job on its worker, as the double-feed calibration runs them.
    enum Waits
    {
        FeedOnly,
        FeedThenPass,
        PassOnly
    };
    struct Case
    {
        const char* name;
        int sheets;
        std::function<void(SimPhysicalFaults&)> fault;
        Waits waits;
        int passTimeout;
        std::vector<int> results;
        std::vector<std::string> boxes;
        // The operator takes the sheet out once the motors have stopped over the sensor.
        bool pulledWhenStopped = false;
    };
    const Case cases[] = {
        {"no sheet", 0, nullptr, FeedOnly, 0, {0}, {"Not Paper"}},
        {"a sheet fed in and out", 1, nullptr, FeedThenPass, 20000, {1, 1}, {}},
        {"cover open", 1, [](SimPhysicalFaults& f) { f.coverOpen = true; }, FeedOnly, 0, {0}, {"Cover Open."}},
        {"sheet held at the exit", 1, [](SimPhysicalFaults& f) { f.noEject = true; }, FeedThenPass, 300, {1, 0},
         {"Not Paper or Jam Error or Too Short."}},
        {"cover open while it should leave", 0, [](SimPhysicalFaults& f) { f.coverOpen = true; }, PassOnly, 20000,
         {0}, {"Cover Open."}},
        {"sheet taken out after the eleventh reading", 1, nullptr, FeedOnly, 0, {0},
         {"Not Paper or Jam Error or Too Short."}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimFaultsOf(*device) = SimPhysicalFaults();
            // The path empties; its clock stays where it is.
            SimPaperPath& path = SimPaperOf(*device);
            path.tray.clear();
            path.sheet.reset();
            path.place = SimSheetPlace::None;
            path.leadMm = 0;
            if (c.sheets)
                SimPaperOf(*device).AddSheets(SimSheet::White(), c.sheets);
            if (c.fault)
                c.fault(SimFaultsOf(*device));
        }
        SimClearFaultRules(*device);
        if (c.pulledWhenStopped)
        {
            SimFaultRule pull;
            pull.opcode = 0xFF;
            pull.byte2 = 0x52;
            pull.times = kSimFaultForever;
            pull.when = [](SimDevice& d) {
                SimPaperPath& path = SimPaperOf(d);
                if (path.sheet && path.fedSheets > 0 && !SimVendorOf(d).mainMotor.running)
                {
                    path.sheet.reset();
                    path.place = SimSheetPlace::None;
                }
                return false; // never a fault: the read goes on and sees the path as it is now
            };
            SimAddFault(*device, pull);
        }
        device->ClearRecords();
        struct Job
        {
            CAdjustmentDlg* dlg;
            const Case* c;
            std::vector<int> results;
            std::vector<std::string> motorCommands;
        } job{nullptr, &c, {}, {}};
        CAdjustmentDlg dlg;
        job.dlg = &dlg;
        dlg.m_pJobArgument = &job;
        dlg.m_pJob = [](void* p) -> int {
            auto* j = static_cast<Job*>(p);
            if (j->c->waits != PassOnly)
                j->results.push_back(j->dlg->WaitPaper(j->c->pulledWhenStopped ? 500 : 5000, 0x100));
            if (j->c->waits == PassOnly || (j->c->waits == FeedThenPass && j->results.back() == 1))
                j->results.push_back(j->dlg->WaitPaperPass(j->c->passTimeout, 0x2000100));
            return 0;
        };
        const size_t before = driver.MessageBoxes().size();
        EXPECT_EQ(Run(dlg), 1);
        EXPECT_EQ(job.results, c.results);
        EXPECT_EQ(BoxesFrom(before), c.boxes);
        const SimVendorState v = Unit();
        EXPECT_FALSE(v.mainMotor.running);
        EXPECT_FALSE(v.pickMotor.running);
        if (c.sheets == 0 && c.waits == FeedOnly)
        {
            for (const std::string& cmd : VendorCommandsSent(*device))
                EXPECT_TRUE(cmd.rfind("52:", 0) == 0 || cmd == "5E: 00 00 00") << "no motor starts: " << cmd;
        }
        if (c.results == std::vector<int>{1, 1})
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            const SimPaperPath& path = SimPaperOf(*device);
            EXPECT_TRUE(path.place == SimSheetPlace::None ||
                        (path.sheet && path.leadMm - path.sheet->lengthMm > SimPaperPath::kExitMm))
                << "the sheet's tail is past the exit sensor";
        }
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AdjustmentDlgTest, SensorChecksAndCounterClearingAsOneListAndAFailedCheckStopsIt)
{
    struct Case
    {
        const char* name;
        bool deadBack;
        INT_PTR result;
        bool cleared;
        std::vector<std::string> boxPrefixes;
    };
    const Case cases[] = {
        {"healthy unit", false, 1, true, {}},
        // The level box goes through the scan message hook, which this run does not install.
        {"back side dark", true, 2, false, {"Back Image sensor connect check error."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetServiceField(4, 500);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimFaultsOf(*device) = SimPhysicalFaults();
            SimFaultsOf(*device).deadSide[1] = c.deadBack;
        }
        const size_t before = driver.MessageBoxes().size();
        CAdjustmentDlg dlg;
        dlg.m_nNumber = 2;
        dlg.m_bCheckSensor = TRUE;
        dlg.m_bCheckSensorAgain = TRUE;
        dlg.m_bClearCounters = TRUE;
        std::string shown;
        EXPECT_EQ(Run(dlg, [&](CDialog& d) {
                      driver.PumpUntil([&] { return !(shown = driver.GetText(d, IDC_ADJUSTMENT_TEXT)).empty(); }, 5000);
                  }),
                  c.result);
        EXPECT_EQ(shown.rfind("No.2\n\n", 0), 0u) << shown;
        const std::vector<std::string> boxes = BoxesFrom(before);
        ASSERT_EQ(boxes.size(), c.boxPrefixes.size()) << (boxes.empty() ? "" : boxes[0]);
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i].rfind(c.boxPrefixes[i], 0), 0u) << boxes[i];
        EXPECT_EQ(ServicePage()[6] == 0 && ServicePage()[7] == 0, c.cleared);
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(AdjustmentDlgTest, LightAdjustmentRunsFromTheSequenceAndAnEmptyFeederEndsItWithTwo)
{
    // The white sheet on the tray: the table reaches the flash as the file holds it.
    app->m_Scanner.LoadSettings();
    SimPaperOf(*device).AddSheets(SimSheet::White());
    {
        CAdjustmentDlg dlg;
        dlg.m_bDokotai = TRUE;
        EXPECT_EQ(Run(dlg), 1);
    }
    EXPECT_EQ(BoxesFrom(0), std::vector<std::string>{});
    char folder[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, folder);
    std::ifstream in(std::string(folder) + "Dokotai.dat", std::ios::binary);
    const std::vector<BYTE> table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(table.size(), 12u);
    std::vector<BYTE> flash(table.size());
    ASSERT_TRUE(SimFlashRead(*device, 0x10080000, flash.data(), DWORD(flash.size())));
    EXPECT_EQ(flash, table);

    // The sheet went back to the tray; without it the step fails with its text and one box.
    SimPaperOf(*device).tray.clear();
    {
        CAdjustmentDlg dlg;
        dlg.m_bDokotai = TRUE;
        EXPECT_EQ(Run(dlg), 2);
    }
    EXPECT_EQ(BoxesFrom(0), std::vector<std::string>{"No paper"});
}
