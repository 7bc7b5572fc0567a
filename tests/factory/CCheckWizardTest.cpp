// The check wizard's machinery: the shared result set, and pages whose checks run on workers
// against the simulated unit, with a passing and a failing check, "Ski&p", "Retry All", and the
// wizard closed while a check is inside a device command.
#include <atomic>
#include <thread>

#include "CCheckProcStatusManager.h"
#include "CCheckTemplatePropertyPage.h"
#include "CCheckWizard.h"
#include "CWinApp.h"
#include "CCmdError.h"
#include "FactoryFixture.h"
#include "ProgramUtil.h"
#include "SimCommandHold.h"
#include "SimFaults.h"
#include "resource.h"

namespace
{
// A check of the sensor status word, as the real pages read it. kLoop keeps reading it, as the
// sensor page does while it waits for the user, until the check is stopped.
class CTestCheckPage : public CCheckTemplatePropertyPage
{
public:
    enum Mode
    {
        kOnce,
        kLoop
    };
    // advance is what AutoAdvance returns. The tests pass 0 for a page that must wait for a click
    // and for the final page.
    CTestCheckPage(CResultSet* results, const char* name, Mode mode = kOnce, int advance = 1)
        : CCheckTemplatePropertyPage(IDD_CHECK_PAGE_SAMPLE, results), m_name(name), m_mode(mode),
          m_advance(advance)
    {
    }

    CString GetCheckName() override { return m_name; }
    int AutoAdvance() override { return m_advance; }
    // An empty name marks the final page: it records no pass result and sets no item line.
    int RecordPassResult() override { return !m_name.IsEmpty(); }
    // Returns 0 on a pass, 1 when a device command throws CCmdError, and -1 when IsStopping
    // reports a stop. The counters are atomics because the test thread reads them while the check
    // thread writes them.
    int DoCheck() override
    {
        ++runs;
        CCheckProcStatusManager status(this);
        static const LPCSTR kLines[] = {"Reading the sensors", "Sensors read", NULL};
        int r = 0;
        do
        {
            try
            {
                CByteArray word;
                GetScanner()->ReadSensorStatus(word);
                if (!m_name.IsEmpty())
                    SetResultItem("Status", "read");
            }
            catch (CCmdError* e)
            {
                // The error is a heap object that belongs to the catcher, so it is deleted here.
                delete e;
                r = 1;
                break;
            }
            // The stop is checked only after each read. A stop asked for during a command is seen
            // once that command returns.
            if (IsStopping())
            {
                r = -1;
                break;
            }
            if (m_mode == kLoop)
                Sleep(10);
        } while (m_mode == kLoop);
        // Status lines are posted only on a pass, so a failing or stopped check leaves the status
        // box as it was.
        if (r == 0)
            status.PostStatusLines(kLines);
        // lastResult starts at 99, so a check that never finished cannot be taken for one that
        // did.
        lastResult = r;
        ++done;
        return r;
    }
    // Gets the bitmap a picture control shows, to compare it with the page's pass and fail
    // bitmaps.
    HBITMAP Picture(int id) const { return HBITMAP(SendDlgItemMessage(id, STM_GETIMAGE, IMAGE_BITMAP, 0)); }
    HBITMAP Pass() const { return m_PassBitmap; }
    HBITMAP Fail() const { return m_FailBitmap; }

    std::atomic<int> runs{0};
    std::atomic<int> lastResult{99};
    std::atomic<int> done{0};

private:
    CString m_name;
    Mode m_mode;
    int m_advance;
};

class CheckWizardTest : public FactoryTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        driver.SetModalTimeout(15000);
        sheet.SetWizardMode();
    }
    // Pumps messages until the sheet's active page is index or 5 s pass, and returns whether it
    // got there.
    bool WaitForPage(CPropertySheet& s, int index)
    {
        return driver.PumpUntil([&] { return s.GetActiveIndex() == index; }, 5000);
    }

    // One result set is shared by every page of the sheet and by the assertions after DoModal.
    CResultSet results;
    CPropertySheet sheet{"SX-H480 check"};
};
} // namespace

TEST(CResultSet, ResultLinesReplaceTheirCheckAndItsDetails)
{
    CResultSet set;
    // A name with a dot is an item line of the check named before the dot.
    set.AddCheckResult("CMOS Check.LED 1", "1200");
    set.AddCheckResult("CMOS Check.LED 2", "NG");
    set.AddCheckResult("Motor Check", "OK");
    set.AddTail("a line without a value");
    // HasNoNG also sees an NG on an item line.
    EXPECT_FALSE(set.HasNoNG()) << "an item line's NG counts";
    EXPECT_EQ(set.GetCheckResult("CMOS Check.LED 1"), "1200");

    // The check's own verdict takes the place of its item lines.
    set.AddCheckResult("CMOS Check", "OK");
    EXPECT_TRUE(set.HasNoNG());
    // Both CMOS Check.LED lines are gone and the verdict is appended at the end. The other lines
    // keep their order, and the plain line is joined as it was given.
    EXPECT_EQ(set.JoinLines(), "Motor Check.result=OK\na line without a value\nCMOS Check.result=OK\n");
    EXPECT_EQ(set.GetCheckResult("CMOS Check"), "OK");
    EXPECT_EQ(set.GetCheckResult("USS Check"), "");

    // An empty prefix removes nothing, and neither does a prefix that differs only in case, so
    // three lines remain.
    set.RemoveByPrefix("");
    set.RemoveByPrefix("motor check"); // case-sensitive
    EXPECT_EQ(set.GetCount(), 3);
    set.RemoveByPrefix("Motor");
    EXPECT_EQ(set.GetCheckResult("Motor Check"), "");
    // RemoveAllLocked leaves the set empty, so the joined text is empty.
    set.RemoveAllLocked();
    EXPECT_EQ(set.JoinLines(), "");
}

TEST_F(CheckWizardTest, APassingAndAFailingCheckLeaveTheirVerdictsForTheFinalPage)
{
    // final has an empty name and AutoAdvance 0, so it records nothing and the sheet stays on it
    // until Finish.
    CTestCheckPage sensor(&results, "Sensor Check"), motor(&results, "Motor Check"), final(&results, "", CTestCheckPage::kOnce, 0);
    sheet.AddPage(&sensor);
    sheet.AddPage(&motor);
    sheet.AddPage(&final);
    std::string status, shown;
    bool reachedFinal = false, finishShown = false;
    HBITMAP sensorPicture = NULL, motorPicture = NULL, cmosPicture = NULL;
    // The second sensor status read, the motor page's, answers a check condition.
    SimFaultRule fault;
    fault.opcode = 0xFF;
    fault.byte2 = 0x52;
    fault.skip = 1;
    // The rule is added before DoModal, so its skip count starts with the sensor page's read.
    SimAddFault(*device, fault);
    driver.OnPropertySheet([&](CPropertySheet& s) {
        // reachedFinal needs both the move to page 2 and the final page's check finishing.
        reachedFinal = WaitForPage(s, 2) && driver.PumpUntil([&] { return final.done > 0; }, 5000);
        driver.PumpUntil([&] { return driver.IsVisible(::GetDlgItem(s.m_hWnd, ID_WIZFINISH)); }, 5000);
        finishShown = driver.IsVisible(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
        // Let the final page's posted texts and results arrive.
        driver.PumpUntil([&] { return driver.GetText(final, IDC_CHECK_STATUS) != ""; }, 5000);
        status = driver.GetText(final, IDC_CHECK_STATUS);
        shown = driver.GetText(final, IDC_CHECK_RESULTS);
        sensorPicture = final.Picture(IDC_RESULT_SENSOR);
        motorPicture = final.Picture(IDC_RESULT_MOTOR);
        cmosPicture = final.Picture(IDC_RESULT_CMOS);
        driver.Click(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
    });

    // DoModal returns ID_WIZFINISH because the callback clicks Finish.
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    ASSERT_TRUE(reachedFinal);
    EXPECT_TRUE(finishShown);
    EXPECT_EQ(sensor.lastResult, 0);
    // The motor page returns 1 from the caught error, which is recorded as NG.
    EXPECT_EQ(motor.lastResult, 1);
    EXPECT_EQ(results.GetCheckResult("Sensor Check"), "OK");
    EXPECT_EQ(results.GetCheckResult("Motor Check"), "NG");
    EXPECT_EQ(results.GetCheckResult("Motor Check.Status"), "") << "the verdict replaced the item lines";
    // The final page records nothing of its own.
    EXPECT_EQ(results.GetCount(), 2);
    // Verdicts are listed in the order the pages ran.
    EXPECT_EQ(shown, "Sensor Check.result=OK\nMotor Check.result=NG\n");
    EXPECT_EQ(status, "Reading the sensors\r\nSensors read\r\n");
    EXPECT_EQ(sensorPicture, final.Pass());
    EXPECT_EQ(motorPicture, final.Fail());
    EXPECT_EQ(cmosPicture, final.Fail()) << "a check without a result shows the fail picture";
    EXPECT_NE(final.Pass(), final.Fail());
    // At least three reads: one each by the sensor, motor and final pages.
    EXPECT_GE(SimCommandCount(*device, 0xFF, 0x52), 3u);
}

TEST_F(CheckWizardTest, SkipStopsARunningCheckAsNGAndAfterTheCheckOnlyMovesOn)
{
    CTestCheckPage looping(&results, "Sensor Check", CTestCheckPage::kLoop), held(&results, "Motor Check",
                                                                                   CTestCheckPage::kOnce, 0),
        final(&results, "", CTestCheckPage::kOnce, 0);
    sheet.AddPage(&looping);
    sheet.AddPage(&held);
    sheet.AddPage(&final);
    bool skippedOn = false, stayed = false, movedOn = false;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        // Waits for more than two reads, so Skip arrives while the looping check is still running.
        driver.PumpUntil([&] { return looping.runs > 0 && SimCommandCount(*device, 0xFF, 0x52) > 2; }, 5000);
        // Skip during a running check stops it. IsStopping makes DoCheck return -1, which is
        // recorded as NG.
        driver.Click(looping, IDC_CHECK_SKIP);
        // The stopped check auto-advances once its finish arrives.
        skippedOn = WaitForPage(s, 1);
        driver.PumpUntil([&] { return held.done > 0; }, 5000);
        driver.PumpUntil([&] { return results.GetCheckResult("Motor Check") == "OK"; }, 5000);
        // held does not auto-advance, so after its pass the sheet is still on page 1.
        stayed = s.GetActiveIndex() == 1;
        // Skip after the check has finished only moves on, and the OK verdict stays.
        driver.Click(held, IDC_CHECK_SKIP);
        movedOn = s.GetActiveIndex() == 2;
        driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
    });

    sheet.DoModal();
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(skippedOn);
    EXPECT_EQ(looping.lastResult, -1);
    EXPECT_EQ(results.GetCheckResult("Sensor Check"), "NG");
    EXPECT_TRUE(stayed) << "a page that does not auto-advance waits";
    EXPECT_TRUE(movedOn);
    EXPECT_EQ(results.GetCheckResult("Motor Check"), "OK") << "a skip after the check changes nothing";
}

TEST_F(CheckWizardTest, RetryAllEmptiesTheResultsAndRunsTheFirstCheckAgain)
{
    CTestCheckPage sensor(&results, "Sensor Check"), final(&results, "", CTestCheckPage::kOnce, 0);
    sheet.AddPage(&sensor);
    sheet.AddPage(&final);
    bool emptied = false, again = false;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        WaitForPage(s, 1);
        driver.PumpUntil([&] { return final.done > 0; }, 5000);
        // A verdict added by hand shows that Retry All empties the whole set, not only the pages'
        // own lines.
        results.AddCheckResult("Motor Check", "NG");
        driver.Click(final, IDC_CHECK_RETRY_ALL);
        // Checked right after the click, before any pumping: the set is already empty and the
        // sheet is back on page 0.
        emptied = results.GetCheckResult("Motor Check").IsEmpty() && s.GetActiveIndex() == 0;
        // Each count was 1 after the first pass, so 2 means both checks ran again.
        again = driver.PumpUntil([&] { return sensor.runs == 2 && final.done == 2; }, 5000);
        driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
    });

    sheet.DoModal();
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(again);
    // Only the rerun's verdict remains.
    EXPECT_EQ(results.JoinLines(), "Sensor Check.result=OK\n");
}

TEST_F(CheckWizardTest, ClosingTheWizardDuringADeviceCommandJoinsTheCheckFirst)
{
    CTestCheckPage sensor(&results, "Sensor Check", CTestCheckPage::kLoop), final(&results, "", CTestCheckPage::kOnce, 0);
    sheet.AddPage(&sensor);
    sheet.AddPage(&final);
    // The hold keeps matching commands from answering until Release, so the looping check is
    // inside a device command when Cancel is clicked.
    SimCommandHold hold(*device, 0xFF, 0x52);
    bool held = false;
    std::thread releaser;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        held = hold.WaitUntilHeld(5000);
        // The unit answers only after the close has begun.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            hold.Release();
        });
        driver.Click(::GetDlgItem(s.m_hWnd, IDCANCEL));
    });

    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Read before the releaser is joined. done is already 1 when DoModal returns, so the sheet
    // waited for the check to end.
    const bool finishedAtClose = sensor.done == 1;
    releaser.join();
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    ASSERT_TRUE(held);
    EXPECT_TRUE(finishedAtClose) << "the sheet returned while its check still ran";
    // -1 because the close asked for a stop, which the check saw once the held read returned.
    EXPECT_EQ(sensor.lastResult, -1);
    // The page's window is destroyed by the time DoModal returns.
    EXPECT_EQ(sensor.m_hWnd, (HWND)NULL);
    const DWORD reads = SimCommandCount(*device, 0xFF, 0x52);
    Sleep(50);
    // No new reads in the next 50 ms shows the check ended instead of looping on.
    EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x52), reads) << "no command after the wizard closed";
}

TEST_F(FactoryTest, TheUltrasonicPageFollowsTheVitalDataBitOrTheModelText)
{
    const struct
    {
        const char* name;
        const char* product;
        DWORD ussBit;
        bool vpdFails;
        // In board check mode the vital data bit decides, and a failed read gives FALSE with a
        // topmost box. In checker mode the model text decides, and a failed read still gives the
        // model's answer, with a box that is not topmost.
        CCheckWizard::Mode mode;
        BOOL present;
        bool box;
        bool topmost;
    } cases[] = {
        {"board check, bit set", "SX-H480", 1, false, CCheckWizard::MODE_BOARD_CHECK, TRUE, false, false},
        {"board check, bit clear", "SX-H480", 0, false, CCheckWizard::MODE_BOARD_CHECK, FALSE, false, false},
        {"board check, read fails", "SX-H480", 1, true, CCheckWizard::MODE_BOARD_CHECK, FALSE, true, true},
        {"checker, model without it", "SX-H480", 1, false, CCheckWizard::MODE_CHECKER, FALSE, false, false},
        {"checker, model with it", "SX-H365", 0, false, CCheckWizard::MODE_CHECKER, TRUE, false, false},
        {"checker, read fails", "SX-7840M", 0, true, CCheckWizard::MODE_CHECKER, TRUE, true, false},
    };
    InstallSimulator();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Closing and reopening makes the changed product text and stored bit take effect.
        app->m_Scanner.CloseDevice();
        device->Identity().product = c.product;
        device->Store().SetInt("vpd.uss", c.ussBit);
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        if (c.vpdFails)
            device->FailNext(0x12, 1, SimSense::Of(5, 0x2400), 0xF0);
        const size_t boxes = driver.MessageBoxes().size();
        EXPECT_EQ(CCheckWizard::IsUssPagePresent(c.mode), c.present);
        // Exactly one new box for a failed read and none otherwise.
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + (c.box ? 1 : 0));
        if (c.box)
        {
            EXPECT_EQ((driver.MessageBoxes().back().type & MB_TOPMOST) != 0, c.topmost);
        }
    }
}

TEST_F(CheckWizardTest, TheCheckerRunIsTheMainWindowUnderTheBoardTitleAndDrainsEventsAfter)
{
    CTestCheckPage sensor(&results, "Sensor Check"), final(&results, "", CTestCheckPage::kOnce, 0);
    // Run takes the pages as an array with a count and builds its own sheet. The callback reads
    // the title and the main window from that sheet.
    CCheckTemplatePropertyPage* pages[] = {&sensor, &final};
    std::string title;
    bool mainWindow = false;
    DWORD drainsDuring = 0;
    driver.OnPropertySheet([&](CPropertySheet& s) {
        CString text;
        s.GetWindowText(text);
        title = text;
        mainWindow = AfxGetApp()->m_pMainWnd == &s;
        WaitForPage(s, 1);
        driver.PumpUntil([&] { return final.done > 0; }, 5000);
        // Counts the 0x28/0x84 commands seen while the wizard is still open. A higher count after
        // Run returns shows the drain that follows the run.
        drainsDuring = SimCommandCount(*device, 0x28, 0x84);
        driver.PumpUntil([&] { return driver.IsVisible(::GetDlgItem(s.m_hWnd, ID_WIZFINISH)); }, 5000);
        driver.Click(::GetDlgItem(s.m_hWnd, ID_WIZFINISH));
    });
    EXPECT_EQ(CCheckWizard::Run(CCheckWizard::MODE_CHECKER, pages, 2), ID_WIZFINISH);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    // The title is the board part number followed by " check".
    EXPECT_EQ(title, std::string(app->m_Scanner.GetBoardPartNumber(NULL)) + " check");
    EXPECT_TRUE(mainWindow);
    // The main window pointer is cleared once Run returns.
    EXPECT_EQ(AfxGetApp()->m_pMainWnd, nullptr);
    EXPECT_EQ(results.GetCheckResult("Sensor Check"), "OK");
    EXPECT_GT(SimCommandCount(*device, 0x28, 0x84), drainsDuring);
}
