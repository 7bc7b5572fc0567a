// The two wait dialogs on the simulated scanner: a job's result and its command error, keys that
// must not end them, the blinking text, and when the scanner is reopened after it left the bus.
#include <algorithm>
#include <atomic>

#include "AppFixture.h"
#include "CCmdError.h"
#include "CWaitDeviceArrival.h"
#include "CWaitDialog.h"
#include "DeviceNotify.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "WinModule.h"
#include "resource.h"

namespace
{
// Fixture shared by both wait dialogs; each modal of either ID calls m_step when a test has set
// it, so one lambda drives whichever dialog is open.
class WaitTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Coarse enough that the 4 s and 12 s waits can be told apart on a loaded machine.
        SxhSetTimeScaleForTest(0.05);
        InstallSimulator();
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // A 10 s bound on each modal loop.
        driver.SetModalTimeout(10000);
        // Registered before the warm-up run; m_step is still empty then, so the warm-up dialog
        // runs untouched.
        driver.OnModal(IDD_WAIT_DIALOG, [this](CDialog& dlg) {
            if (m_step)
                m_step(dlg);
        });
        // The first window of the process pays for starting the window system; no timing here.
        CWaitDialog warm;
        // The job returns 0 at once, so this dialog closes after its first polls.
        warm.Run([](LPVOID) { return 0; }, nullptr);
        driver.OnModal(IDD_WAIT_DEVICE_ARRIVAL, [this](CDialog& dlg) {
            if (m_step)
                m_step(dlg);
        });
    }
    void TearDown() override { SxhRestoreModulesForTest(); }

    // Runs the arrival wait; answers its result and the logical time it took, counted from just
    // before the restart that it asks for.
    INT_PTR RunArrival(CWaitDeviceArrival& dlg, DWORD* elapsed = nullptr)
    {
        // Blocks until the dialog ends; TimedArrival sets m_started when the dialog initialises.
        const INT_PTR result = LocDoModal(dlg, IDD_WAIT_DEVICE_ARRIVAL);
        if (elapsed)
            *elapsed = GetTickCount() - m_started;
        return result;
    }

    std::function<void(CDialog&)> m_step;
public:
    // Static so that TimedArrival, which has no fixture pointer, can store its start time.
    static DWORD m_started;
};

DWORD WaitTest::m_started = 0;

// Notes when its first step starts.
class TimedArrival : public CWaitDeviceArrival
{
protected:
    BOOL OnInitDialog() override
    {
        WaitTest::m_started = GetTickCount();
        return CWaitDeviceArrival::OnInitDialog();
    }
    friend class WaitTest;
};

// The job's argument: what it does.
struct JobCase
{
    const char* name;
    int returns;
    const char* raises; // a command error with this text, or none
    int expected;
};

// The worker body for Run: it either throws a command error allocated with new, so the error is
// thrown by pointer, or returns the case's value.
int RunJobCase(LPVOID arg)
{
    const JobCase& c = *static_cast<const JobCase*>(arg);
    if (c.raises)
        throw new CCmdError(c.raises);
    return c.returns;
}

// Waits (bounded) for the test to release it.
int WaitForRelease(LPVOID arg)
{
    // Polls every 20 ms, up to 10000 times; if never released it returns 99, which fails the
    // expectation of 0 instead of hanging.
    auto* release = static_cast<std::atomic<bool>*>(arg);
    for (int i = 0; i < 10000 && !*release; ++i)
        ::Sleep(20);
    return *release ? 0 : 99;
}

TEST_F(WaitTest, RunAnswersTheJobsResultAndShowsItsCommandErrorFromTheWorker)
{
    // A thrown command error makes Run answer -1 whatever the job would have returned, as the 3 in
    // the third case shows.
    const JobCase cases[] = {
        {"success", 0, nullptr, 0},
        {"a failure value", 7, nullptr, 7},
        {"a command error", 3, "Cover Open.", -1},
    };
    for (const JobCase& c : cases)
    {
        // The box count before the run, so only this case's boxes are counted.
        const size_t boxes = driver.MessageBoxes().size();
        CWaitDialog dlg;
        dlg.SetText("Working...", FALSE);
        const DWORD start = GetTickCount();
        EXPECT_EQ(dlg.Run(&RunJobCase, const_cast<JobCase*>(&c)), c.expected) << c.name;
        // A job that returns at once ends the dialog at one of the first polls.
        EXPECT_LT(GetTickCount() - start, 5000u) << c.name;
        // One box per command error, none otherwise.
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + (c.raises ? 1 : 0)) << c.name;
        if (c.raises)
        {
            const auto& box = driver.MessageBoxes().back();
            EXPECT_EQ(box.text, c.raises);
            // Empty caption, topmost style, and shown from the worker thread rather than the
            // dialog's thread.
            EXPECT_EQ(box.caption, "");
            EXPECT_TRUE(box.type & MB_TOPMOST);
            EXPECT_TRUE(box.fromWorker);
        }
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(WaitTest, KeysLeaveTheJobsDialogOpenAndTheTextBlinksOneTickInFour)
{
    for (BOOL blink : {FALSE, TRUE})
    {
        std::atomic<bool> release{false};
        std::vector<std::string> texts;
        bool blanked = false;
        // Runs inside the dialog while the job waits; the job stays blocked until release is set
        // at the end, so the dialog cannot end on its own first.
        m_step = [&](CDialog& dlg) {
            EXPECT_EQ(driver.GetText(dlg, IDC_WAIT_TEXT), "Working...");
            // Enter, Esc and a close request are sent in turn; the dialog must still exist and be
            // visible after all three.
            driver.PressKey(dlg.m_hWnd, VK_RETURN);
            driver.PressKey(dlg.m_hWnd, VK_ESCAPE);
            driver.Close(dlg.m_hWnd);
            EXPECT_TRUE(::IsWindow(dlg.m_hWnd) && ::IsWindowVisible(dlg.m_hWnd));
            // A blinking text gets 3 s to go blank on the dialog's own timer; the non-blinking run
            // waits only 300 ms and expects no blank.
            blanked = driver.PumpUntil([&] { return driver.GetText(dlg, IDC_WAIT_TEXT).empty(); }, blink ? 3000 : 300);
            for (int i = 0; i < 8; ++i)
            {
                // Eight ticks with timer ID 101 are sent directly, so the blink phase is read tick
                // by tick without depending on real time.
                dlg.SendMessage(WM_TIMER, 101);
                texts.push_back(driver.GetText(dlg, IDC_WAIT_TEXT));
            }
            release = true;
        };
        CWaitDialog dlg;
        dlg.SetText("Working...", blink);
        EXPECT_EQ(dlg.Run(&WaitForRelease, &release), 0) << blink;
        EXPECT_EQ(blanked, bool(blink)) << "only a blinking text goes blank by itself";
        std::vector<int> blanks;
        for (int i = 0; i < int(texts.size()); ++i)
            if (texts[i].empty())
                blanks.push_back(i);
            else
                EXPECT_EQ(texts[i], "Working...");
        // Exactly two blanks four ticks apart within eight ticks, e.g. at ticks 1 and 5, for both
        // settings.
        ASSERT_EQ(blanks.size(), 2u) << blink;
        EXPECT_EQ(blanks[1] - blanks[0], 4);
        // Cleared so that no later modal calls a lambda that captures this iteration's locals.
        m_step = nullptr;
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(WaitTest, TheScannerIsReopenedFourSecondsAfterTheLastArrivalOrTwelveAfterTheStart)
{
    struct Case
    {
        const char* name;
        DWORD absentMs;
        bool notifications;
        std::vector<DWORD> moreArrivalsAt; // posted to the dialog, ms after it opened
        // The window in ms, counted from the dialog's start, within which the reopen must come.
        DWORD earliest, latest;
    };
    // Worked bounds: an arrival at 2 s plus the 4 s wait gives at least 6000; extra arrivals at
    // 4000 and 6000 push it to at least 10000; a scanner absent for 18 s misses the 12 s try and
    // gives at least 22000.
    const Case cases[] = {
        {"no arrival reported", 2000, false, {}, 12000, 20000},
        {"an arrival", 2000, true, {}, 6000, 12000},
        {"arrivals within 4 s", 2000, true, {4000, 6000}, 10000, 16000},
        {"back after the 12 s try", 18000, true, {}, 22000, 28000},
    };
    for (const Case& c : cases)
    {
        SimInjectFault(*device, SimNamedFault::ReenumerationDelay, c.absentMs);
        if (!c.notifications)
            SxhRemoveModuleExportForTest("user32.dll", "RegisterDeviceNotificationA");
        // Counts are reset so that the restart count below covers this case alone.
        SimResetCommandCounts(*device);
        m_step = [&](CDialog& dlg) {
            const std::string text = driver.GetText(dlg, IDC_WAIT_TEXT);
            EXPECT_EQ(text.rfind("<Attention>\nDo not turn off your computer", 0), 0u) << text;
            // Five line breaks, so the text spans six lines.
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
            for (DWORD at : c.moreArrivalsAt)
                driver.After(at, [&, at] { driver.PostDeviceChange(DBT_DEVICEARRIVAL, nullptr, dlg.m_hWnd); });
        };
        TimedArrival dlg;
        DWORD elapsed = 0;
        EXPECT_EQ(RunArrival(dlg, &elapsed), 1) << c.name;
        EXPECT_GE(elapsed, c.earliest) << c.name;
        EXPECT_LT(elapsed, c.latest) << c.name;
        // Exactly one command of this kind per case, whatever the timing.
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 1u) << c.name;
        EXPECT_EQ(SxhDeviceNotificationCount(), 0) << c.name << ": unregistered when it ends";
        EXPECT_FALSE(app->m_Scanner.IsBootMode()) << c.name;
        // Puts the removed export back before the next case.
        SxhRestoreModulesForTest();
    }
    EXPECT_TRUE(driver.MessageBoxes().empty());
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(WaitTest, AScannerThatNeverReturnsHoldsTheDialogUntilCancelIfAllowed)
{
    // The scanner never returns by itself; only the step below brings it back.
    SimInjectFault(*device, SimNamedFault::ReenumerationDelay, INFINITE);
    for (BOOL cancel : {FALSE, TRUE})
    {
        m_step = [&](CDialog& dlg) {
            // Cancel is shown and enabled only when cancelling is allowed.
            EXPECT_EQ(driver.IsVisible(dlg, IDCANCEL), bool(cancel));
            EXPECT_EQ(driver.IsEnabled(dlg, IDCANCEL), bool(cancel));
            driver.PressKey(dlg.m_hWnd, VK_RETURN);
            if (!cancel)
            {
                driver.PressKey(dlg.m_hWnd, VK_ESCAPE);
                driver.Close(dlg.m_hWnd);
            }
            // After 30 s, either Cancel is clicked, giving 2, or the scanner is put back on the
            // bus, giving 1.
            driver.After(30000, [&] {
                if (cancel)
                    driver.Click(dlg, IDCANCEL);
                else
                    device->ReturnToBus();
            });
        };
        TimedArrival dlg;
        dlg.m_bCancelAllowed = cancel;
        DWORD elapsed = 0;
        EXPECT_EQ(RunArrival(dlg, &elapsed), cancel ? 2 : 1);
        EXPECT_GE(elapsed, 30000u) << "nothing but the way out ends it";
    }
    EXPECT_TRUE(driver.MessageBoxes().empty());
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(WaitTest, OnlyModeTwoRestartsTheScannerAndAFailedRestartEndsWithTwo)
{
    struct Case
    {
        const char* name;
        int mode;
        bool restartFails;
        INT_PTR expected;
        DWORD restarts;
    };
    const Case cases[] = {
        {"mode 0 waits", 0, false, 1, 0},
        {"mode 1 waits", 1, false, 1, 0},
        {"mode 2 restart refused", 2, true, 2, 1},
    };
    for (const Case& c : cases)
    {
        SimResetCommandCounts(*device);
        // In the mode 2 case the next such command is refused with the given sense; in the other
        // cases the scanner leaves the bus for 3 s without any command from the dialog.
        if (c.restartFails)
            device->FailNext(0xFF, 1, SimSense{5, 0x24, 0x00}, 0xC7);
        else
            device->LeaveBus(3000); // someone else restarted it
        m_step = [&](CDialog& dlg) {
            if (c.mode != 2)
            {
                EXPECT_EQ(driver.GetText(dlg, IDC_WAIT_TEXT), "\n\n\nPush \"WIRELESS\" button.");
            }
        };
        TimedArrival dlg;
        dlg.m_nMode = c.mode;
        dlg.m_strText = "\n\n\nPush \"WIRELESS\" button.";
        EXPECT_EQ(RunArrival(dlg), c.expected) << c.name;
        // Only mode 2 sends the restart command; modes 0 and 1 send none.
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), c.restarts) << c.name;
        device->ClearFaults();
        // Cleanup, so the next case starts with the scanner present and no queued fault.
        if (!device->IsPresent())
            device->ReturnToBus();
    }
    EXPECT_TRUE(driver.MessageBoxes().empty());
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace
