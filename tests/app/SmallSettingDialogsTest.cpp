// The sleep mode, maximum document size, counter and start-signal dialogs on the simulated scanner.
#include <algorithm>
#include <atomic>
#include <set>
#include <vector>

#include "AppFixture.h"
#include "CSetCounterDlg.h"
#include "CSetMaximumDocumentSizeDlg.h"
#include "CSetSleepModeDlg.h"
#include "CStartSignalDialog.h"
#include "LocDialog.h"
#include "resource.h"

namespace
{
// The sense the simulated unit answers with when a failure is injected in the read tests below.
const SimSense kNotReady{2, 0x04, 0x00};

// SetUp opens the scanner on the simulator before every test of this suite.
class SmallSettingsTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // Reads four bytes big-endian from the unit's user page: 00 00 13 88 at the offset gives 5000;
    // 0 when the page does not exist yet.
    DWORD UserField(int offset)
    {
        const std::vector<BYTE>* p = device->Store().FindBlob("service.user");
        if (!p)
            return 0;
        return DWORD((*p)[offset]) << 24 | DWORD((*p)[offset + 1]) << 16 | DWORD((*p)[offset + 2]) << 8 |
               (*p)[offset + 3];
    }
    // Gets or creates the 128-byte user page and stores value big-endian, 5000 as 00 00 13 88.
    void SetUserField(int offset, DWORD value)
    {
        std::vector<BYTE>& page = device->Store().EditBlob("service.user", 128);
        for (int i = 0; i < 4; i++)
            page[offset + i] = BYTE(value >> (24 - 8 * i));
    }
    // The same big-endian read as UserField, on the service page the fixture fetches from the
    // unit.
    DWORD ServiceField(int offset)
    {
        const std::vector<BYTE> p = ServicePage();
        return DWORD(p[offset]) << 24 | DWORD(p[offset + 1]) << 16 | DWORD(p[offset + 2]) << 8 | p[offset + 3];
    }
    // Runs dlg on its template; step acts as the user and ends it.
    INT_PTR Run(CDialog& dlg, UINT id, std::function<void(CDialog&)> step)
    {
        // The driver keeps every rule it is given: one per template, acting out the current step.
        m_step = step;
        // insert reports true only the first time a template is seen; the single rule calls m_step
        // through this, so later calls only swap the step.
        if (m_registered.insert(id).second)
            driver.OnModal(id, [this](CDialog& d) { m_step(d); });
        // The modal loop runs the rule for id, which is where step acts as the user.
        const INT_PTR result = LocDoModal(dlg, id);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }

private:
    std::function<void(CDialog&)> m_step;
    std::set<UINT> m_registered;
};

TEST_F(SmallSettingsTest, SleepModeShowsTheStoredStateAndWritesOnlyOnOk)
{
    struct Case
    {
        DWORD stored;
        int click; // 0: no radio touched
        int close;
        DWORD expected;
    };
    // Any nonzero stored value shows On; OK writes 10000 for On and 0 for Off, even when the
    // stored value was 5000, and Cancel writes nothing.
    const Case cases[] = {
        {5000, 0, IDCANCEL, 5000},
        {0, IDC_SLEEP_MODE_ON, IDCANCEL, 0},
        {5000, 0, IDOK, 10000},
        {10000, IDC_SLEEP_MODE_OFF, IDOK, 0},
        {0, IDC_SLEEP_MODE_ON, IDOK, 10000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " click " << c.click << " close " << c.close);
        SetUserField(12, c.stored);
        CSetSleepModeDlg dlg;
        Run(dlg, IDD_SET_SLEEP_MODE, [&](CDialog& d) {
            EXPECT_EQ(driver.GetCheck(d, IDC_SLEEP_MODE_ON), c.stored ? 1 : 0);
            EXPECT_EQ(driver.GetCheck(d, IDC_SLEEP_MODE_OFF), c.stored ? 0 : 1);
            if (c.click)
                driver.Click(d, c.click);
            driver.Click(d, c.close);
        });
        EXPECT_EQ(UserField(12), c.expected);
    }
}

TEST_F(SmallSettingsTest, SleepModeAfterAFailedReadWritesOnlyAChoiceTheUserMade)
{
    SetUserField(12, 5000);
    for (bool pick : {false, true})
    {
        SCOPED_TRACE(pick ? "user picks On" : "user picks nothing");
        // Makes the dialog's read of the unit fail once, answering with kNotReady.
        device->FailNext(0x28, 1, kNotReady, 0x8C);
        CSetSleepModeDlg dlg;
        Run(dlg, IDD_SET_SLEEP_MODE, [&](CDialog& d) {
            // After the failed read Off is shown checked, yet OK alone must not write it over the
            // stored 5000.
            EXPECT_EQ(driver.GetCheck(d, IDC_SLEEP_MODE_OFF), 1);
            if (pick)
                driver.Click(d, IDC_SLEEP_MODE_ON);
            driver.Click(d, IDOK);
        });
        EXPECT_EQ(UserField(12), pick ? 10000u : 5000u);
        // Unlike the maximum size dialog, this one shows no message box for the failed read.
        EXPECT_TRUE(driver.MessageBoxes().empty()) << "errors are not told here";
    }
}

TEST_F(SmallSettingsTest, MaximumSizeShowsTheLimitsAndWritesTheCheckedOne)
{
    struct Case
    {
        DWORD stored;
        int checked;
        int click;
        int close;
        DWORD expected;
    };
    // 1000000 shows the long limit and 500000 the short one; OK writes the checked limit, so
    // 500000 becomes 355600, while Cancel keeps the stored value.
    const Case cases[] = {
        {1000000, IDC_MAX_SIZE_LONG, 0, IDOK, 1000000},
        {500000, IDC_MAX_SIZE_SHORT, 0, IDOK, 355600},
        {355600, IDC_MAX_SIZE_SHORT, IDC_MAX_SIZE_LONG, IDOK, 1000000},
        {500000, IDC_MAX_SIZE_SHORT, IDC_MAX_SIZE_LONG, IDCANCEL, 500000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " click " << c.click);
        SetUserField(16, c.stored);
        CSetMaximumDocumentSizeDlg dlg;
        Run(dlg, IDD_MAX_DOCUMENT_SIZE, [&](CDialog& d) {
            // The limits are shown as the stored number over 1000 with one decimal: 355600 as
            // 355.6 and 1000000 as 1000.0.
            EXPECT_EQ(driver.GetText(d, IDC_MAX_SIZE_SHORT_TEXT), "355.6(mm)");
            EXPECT_EQ(driver.GetText(d, IDC_MAX_SIZE_LONG_TEXT), "1000.0(mm)");
            EXPECT_EQ(driver.GetCheck(d, c.checked), 1);
            if (c.click)
                driver.Click(d, c.click);
            driver.Click(d, c.close);
        });
        EXPECT_EQ(UserField(16), c.expected);
    }
}

TEST_F(SmallSettingsTest, MaximumSizeAfterAFailedReadTellsItAndWritesOnlyAPickedLength)
{
    SetUserField(16, 500000);
    for (bool pick : {false, true})
    {
        SCOPED_TRACE(pick ? "user picks the long limit" : "user picks nothing");
        // Boxes pile up across the two runs, so each run checks for exactly one more than it began
        // with.
        const size_t boxes = driver.MessageBoxes().size();
        device->FailNext(0x28, 1, kNotReady, 0x8C);
        CSetMaximumDocumentSizeDlg dlg;
        Run(dlg, IDD_MAX_DOCUMENT_SIZE, [&](CDialog& d) {
            EXPECT_EQ(driver.MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(driver.GetText(d, IDC_MAX_SIZE_LONG_TEXT), "1000.0(mm)");
            // With the read failed neither limit is checked, so OK without a pick leaves the
            // stored 500000.
            EXPECT_EQ(driver.GetCheck(d, IDC_MAX_SIZE_LONG), 0);
            EXPECT_EQ(driver.GetCheck(d, IDC_MAX_SIZE_SHORT), 0);
            if (pick)
                driver.Click(d, IDC_MAX_SIZE_LONG);
            driver.Click(d, IDOK);
        });
        EXPECT_EQ(UserField(16), pick ? 1000000u : 500000u);
    }
}

TEST_F(SmallSettingsTest, CounterWritesTheTotalOnlyWhenEdited)
{
    SetServiceField(4, 321);
    // A marker at offset 28 that the counter write must leave as it is.
    SetServiceField(28, 77);
    CSetCounterDlg untouched;
    EXPECT_EQ(Run(untouched, IDD_SET_COUNTER, [&](CDialog& d) {
                  EXPECT_EQ(driver.GetText(d, IDC_COUNTER_TOTAL), "321");
                  // Changing the unit while the dialog is open: if OK wrote the shown 321 back,
                  // 999 would be lost.
                  SetServiceField(4, 999); // a write of the shown text would be seen
                  driver.Click(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(ServiceField(4), 999u);

    CSetCounterDlg edited;
    Run(edited, IDD_SET_COUNTER, [&](CDialog& d) {
        // -2 in 32-bit two's complement is 0xFFFFFFFE, which the check below expects on the unit.
        driver.SetText(d, IDC_COUNTER_TOTAL, "-2");
        driver.Click(d, IDOK);
    });
    EXPECT_EQ(ServiceField(4), 0xFFFFFFFEu) << "the signed number in 32 bits";
    EXPECT_EQ(ServiceField(28), 77u) << "the rest of the page stays";
    const std::vector<UINT>& opened = driver.OpenedDialogs();
    EXPECT_NE(std::find(opened.begin(), opened.end(), UINT(IDD_WAIT_DIALOG)), opened.end())
        << "the write runs in a wait dialog";
}

TEST_F(SmallSettingsTest, CounterShowsMinusOneWhenTheReadFails)
{
    SetServiceField(4, 321);
    device->FailNext(0x28, 1, kNotReady, 0x8C);
    CSetCounterDlg dlg;
    // A failed read shows -1, and OK then writes nothing, so 321 stays and no box is shown.
    Run(dlg, IDD_SET_COUNTER, [&](CDialog& d) {
        EXPECT_EQ(driver.GetText(d, IDC_COUNTER_TOTAL), "-1");
        driver.Click(d, IDOK);
    });
    EXPECT_EQ(ServiceField(4), 321u);
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

// The condition's answers, one per tick; past the end it stays at the last one.
std::vector<int> g_signal;
// Atomic so the ticks counted by the dialog's calls and read by the tests' waits stay whole
// whichever thread they run on.
std::atomic<size_t> g_ticks{0};
int Signal()
{
    // The count before the increment indexes the answer, so the first call reads g_signal[0].
    const size_t i = g_ticks++;
    // Reads past the end give the last answer: with {1, 1, 0}, the sixth call reads index min(5,
    // 2) = 2 and returns 0.
    return g_signal.empty() ? 0 : g_signal[std::min(i, g_signal.size() - 1)];
}

// Resets the tick count only; these tests open no simulated scanner.
class StartSignalTest : public AppTest
{
protected:
    void SetUp() override { g_ticks = 0; }
};

TEST_F(StartSignalTest, EndsOnceTheSignalHeldForTheWaitTime)
{
    struct Case
    {
        int wait;
        std::vector<int> signal;
        size_t ticks;
    };
    // In these cases the dialog ends after wait / 100 + 1 ticks of the signal in a row: with 300,
    // a 0 at tick 4 starts the count again and four more 1s end it at tick 8.
    const Case cases[] = {
        {0, {1}, 1},
        {300, {1, 1, 1, 1}, 4},
        {300, {1, 1, 1, 0, 1, 1, 1, 1}, 8},
        {200, {0, 0, 1, 0, 1, 1, 1}, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wait " << c.wait << " answers " << c.signal.size());
        g_signal = c.signal;
        g_ticks = 0;
        CStartSignalDialog dlg;
        dlg.SetWaitTime(c.wait);
        dlg.SetCallback(&Signal);
        driver.SetModalTimeout(5000);
        // 1 is what DoModal returns once the signal has held for the wait time.
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(g_ticks.load(), c.ticks);
    }
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(StartSignalTest, ShowsTheWaitAndCountsDownUntilCancelled)
{
    g_signal = {1};
    std::vector<std::string> remaining;
    driver.OnModal(IDD_START_SIGNAL, [&](CDialog& d) {
        EXPECT_EQ(driver.GetText(d, IDC_START_SIGNAL_MESSAGE), "Set the sheet.");
        remaining.push_back(driver.GetText(d, IDC_START_SIGNAL_REMAIN));
        // Return on the message text must not end the dialog; only the Escape below does.
        driver.PressKey(driver.Item(d, IDC_START_SIGNAL_MESSAGE), VK_RETURN);
        EXPECT_TRUE(driver.PumpUntil([&] { return g_ticks >= 3; }, 3000));
        remaining.push_back(driver.GetText(d, IDC_START_SIGNAL_REMAIN));
        driver.PressKey(d.m_hWnd, VK_ESCAPE);
    });
    CStartSignalDialog dlg;
    dlg.SetWaitTime(1234);
    dlg.SetMessage("Set the sheet.");
    dlg.SetCallback(&Signal);
    // 2 is what DoModal returns when the user cancels.
    EXPECT_EQ(dlg.DoModal(), 2);
    ASSERT_EQ(remaining.size(), 2u);
    // The 1234 ms wait is shown in seconds with one decimal.
    EXPECT_EQ(remaining[0], "1.2");
    EXPECT_NE(remaining[1], "1.2") << "the count runs while the signal holds";
    EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(StartSignalTest, WithoutAConditionItEndsAtOnce)
{
    CStartSignalDialog dlg;
    dlg.SetWaitTime(2000);
    driver.SetModalTimeout(2000);
    // 3 is what DoModal returns when no callback is set.
    EXPECT_EQ(dlg.DoModal(), 3);
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace
