// The adjustment runner on an open simulated scanner, run as its callers run it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "CAdjustmentDlg.h"
#include "CCmdError.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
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

TEST_F(AdjustmentDlgTest, AStepThisProgramLacksFailsTheRunInsteadOfPassing)
{
    CAdjustmentDlg dlg;
    dlg.m_bDokotai = TRUE;
    EXPECT_EQ(Run(dlg), 2);
    EXPECT_EQ(BoxesFrom(0), std::vector<std::string>{"Dokotai Adjustment is not available."});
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
