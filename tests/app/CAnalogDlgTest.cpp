// The analog sensor frame and its ultrasonic page, live from the simulated unit.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "CAnalogDlg.h"
#include "CAnalogUSSDlg.h"
#include "CAnalogUSSExDlg.h"
#include "CStatic.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "ThreadCensus.h"
#include "resource.h"

namespace
{
// Each test opens the simulated scanner in SetUp and runs the analog frame through Run, whose step
// gets the frame and its ultrasonic page.
class AnalogTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // One rule for every frame the test opens: the step of the Run that opened it, then Close.
    void Run(std::function<void(CAnalogDlg&, CAnalogUSSExDlg&)> step, CAnalogDlg* dlg = nullptr)
    {
        // The handler is registered only once per test and reads m_step when it is called, so
        // every Run only swaps the step. Close is clicked even when the page is missing, so the
        // frame always returns.
        if (!m_ruled)
        {
            m_ruled = true;
            driver.OnModal(IDD_ANALOG,
                           [this](CDialog& d)
                           {
                               auto& frame = static_cast<CAnalogDlg&>(d);
                               if (auto* page = dynamic_cast<CAnalogUSSExDlg*>(frame.GetCurrentPage()))
                                   m_step(frame, *page);
                               else
                                   ADD_FAILURE() << "no ultrasonic page in view";
                               driver.Click(d, IDC_ANALOG_CLOSE);
                           });
        }
        // Set before LocDoModal, so the handler that runs inside it sees this run's step.
        m_step = std::move(step);
        // Used only when no frame is passed in. A caller that passes its own frame keeps it alive
        // after the modal returns, so closing and destroying the frame can be timed apart.
        CAnalogDlg own;
        EXPECT_EQ(LocDoModal(dlg ? *dlg : own, IDD_ANALOG), IDOK);
        EXPECT_TRUE(driver.Failures().empty());
    }
    void SetUss(BYTE sonic, BYTE noise)
    {
        // Both levels are set under the device lock, so the worker reads them as one pair.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimFaultsOf(*device).ussSonic = sonic;
        SimFaultsOf(*device).ussNoise = noise;
    }
    // The sheet lies in the path, over the ultrasonic sensor.
    void SheetInPath(bool doubleFeed)
    {
        // The double-feed flag, the sheet and its place are changed under one lock, so no read
        // sees only part of the change.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimFaultsOf(*device).doubleFeed = doubleFeed;
        SimPaperOf(*device).sheet = SimSheet::White();
        SimPaperOf(*device).place = SimSheetPlace::ScanLine;
    }
    // A lamp must show one of the page's two lamp bitmaps; the result is true only for the lit
    // one.
    bool LampOn(CAnalogUSSExDlg& page, int id)
    {
        const HBITMAP shown = static_cast<CStatic*>(page.GetDlgItem(id))->GetBitmap();
        EXPECT_TRUE(shown == page.GetLampBitmap(TRUE) || shown == page.GetLampBitmap(FALSE)) << id;
        return shown == page.GetLampBitmap(TRUE);
    }
    bool Shows(CAnalogUSSExDlg& page, const char* sonic, const char* noise, const char* paper,
               DWORD ms = 5000)
    {
        // Pumps messages until all three fields show the wanted two-digit upper-case hex texts, or
        // until ms milliseconds have passed.
        return driver.PumpUntil(
            [&]
            {
                return driver.GetText(page, IDC_USSX_SONIC) == sonic &&
                       driver.GetText(page, IDC_USSX_NOISE) == noise &&
                       driver.GetText(page, IDC_USSX_PAPER_SONIC) == paper;
            },
            ms);
    }
    // True once the handler for IDD_ANALOG has been registered in this test.
    bool m_ruled = false;
    std::function<void(CAnalogDlg&, CAnalogUSSExDlg&)> m_step;
};

TEST_F(AnalogTest, TheUltrasonicPageShowsTheLevelsAndFlagsAsTheyChange)
{
    // 255 and 0x2A should show as "FF" and "2A".
    SetUss(255, 0x2A);
    Run(
        [&](CAnalogDlg& frame, CAnalogUSSExDlg& page)
        {
            EXPECT_EQ(driver.Items(driver.Item(frame, IDC_ANALOG_PAGES)), std::vector<std::string>{"USS"});
            EXPECT_EQ(frame.GetPageCount(), 1);
            EXPECT_TRUE(page.IsWindowVisible());
            EXPECT_TRUE(driver.IsEnabled(page.m_hWnd));
            // The page sits where the hidden placeholder does.
            CRect place, at;
            frame.GetDlgItem(IDC_ANALOG_PLACE)->GetWindowRect(&place);
            page.GetWindowRect(&at);
            EXPECT_EQ(at.TopLeft(), place.TopLeft());
            for (int id : {IDC_USSX_SONIC_BAR, IDC_USSX_SONIC, IDC_USSX_NOISE_BAR, IDC_USSX_SONIC_LABEL})
                EXPECT_TRUE(driver.IsEnabled(page, id)) << id;

            // Without paper: the full level fills its bar, no lamp is lit.
            ASSERT_TRUE(Shows(page, "FF", "2A", "FF"));
            // Each bar's position is the raw byte, so 255 fills the sonic bar.
            EXPECT_EQ(driver.GetPos(driver.Item(page, IDC_USSX_SONIC_BAR)), 255);
            EXPECT_EQ(driver.GetPos(driver.Item(page, IDC_USSX_NOISE_BAR)), 0x2A);
            EXPECT_EQ(driver.GetPos(driver.Item(page, IDC_USSX_PAPER_BAR)), 255);
            for (int id : {IDC_USSX_DETECT, IDC_USSX_BY_LEVEL, IDC_USSX_BY_PHASE, IDC_USSX_DETECT_PAPER})
                EXPECT_FALSE(LampOn(page, id)) << id;

            // One sheet over the sensor, then two.
            SetUss(0x80, 0x05);
            SheetInPath(false);
            // With the levels at 0x80 and 0x05 and one sheet over the sensor, the paper level
            // reads 40; with two sheets it reads 20.
            ASSERT_TRUE(Shows(page, "80", "05", "40"));
            EXPECT_TRUE(LampOn(page, IDC_USSX_DETECT_PAPER));
            EXPECT_FALSE(LampOn(page, IDC_USSX_DETECT));
            SheetInPath(true);
            ASSERT_TRUE(Shows(page, "80", "05", "20"));
            // The detect lamp may light a little after the levels change, so it is polled for up
            // to 2 s.
            EXPECT_TRUE(driver.PumpUntil([&] { return LampOn(page, IDC_USSX_DETECT); }, 2000));
            EXPECT_TRUE(LampOn(page, IDC_USSX_BY_LEVEL));
            EXPECT_TRUE(LampOn(page, IDC_USSX_DETECT_PAPER));
            EXPECT_FALSE(LampOn(page, IDC_USSX_BY_PHASE)) << "the phase lamp stays off";
            // All eight phase lamps must show the unlit phase bitmap on this page.
            for (int id = IDC_USSX_PHASE0; id <= IDC_USSX_PHASE7; ++id)
                EXPECT_EQ(static_cast<CStatic*>(page.GetDlgItem(id))->GetBitmap(), page.GetPhaseBitmap(FALSE))
                    << id;
        });
}

TEST_F(AnalogTest, AChatteringSensorIsFollowedAndFailedReadsOrShortPagesKeepTheLastValues)
{
    Run(
        [&](CAnalogDlg&, CAnalogUSSExDlg& page)
        {
            // Noise that jumps between 10 and 60 every 30 s of the tool's clock (a fraction of a
            // second here) shows both levels in turn.
            SimPlayUss(
                *device,
                {{30000, 130, 10}, {30000, 130, 60}, {30000, 130, 10}, {30000, 130, 60}, {30000, 130, 10}});
            // 82, 3C and 0A are 130, 60 and 10 in hex; each noise level must appear in turn as the
            // play steps on.
            EXPECT_TRUE(Shows(page, "82", "3C", "82"));
            EXPECT_TRUE(Shows(page, "82", "0A", "82"));
            EXPECT_TRUE(Shows(page, "82", "3C", "82"));
            EXPECT_TRUE(Shows(page, "82", "0A", "82"));
            // Stops the played sequence so that the levels set below are the ones shown.
            SimPlayUss(*device, {});

            // Every read fails for a while.
            SetUss(0x50, 0x0B);
            ASSERT_TRUE(Shows(page, "50", "0B", "50"));
            // Every command with opcode 0xFF and 0x29 in byte 2 now fails until the rule is
            // removed.
            SimFaultRule rule;
            rule.opcode = 0xFF;
            rule.byte2 = 0x29;
            rule.times = kSimFaultForever;
            const int id = SimAddFault(*device, rule);
            SetUss(0x60, 0x0C);
            // Five hits show that the worker keeps reading through the failures; the display must
            // still hold 50/0B, although the device now holds 60/0C.
            ASSERT_TRUE(driver.PumpUntil([&] { return SimFaultHits(*device, id) >= 5; }, 5000))
                << "the worker goes on";
            EXPECT_EQ(driver.GetText(page, IDC_USSX_SONIC), "50");
            EXPECT_EQ(driver.GetText(page, IDC_USSX_NOISE), "0B");
            EXPECT_EQ(driver.GetPos(driver.Item(page, IDC_USSX_SONIC_BAR)), 0x50);
            SimRemoveFault(*device, id);
            EXPECT_TRUE(Shows(page, "60", "0C", "60")) << "reads that succeed again show again";

            // A page shorter than the sensor page changes nothing.
            SetUss(0x61, 0x0D);
            // One byte short of the 128-byte page; byte 7 holds a value that would appear if the
            // page were accepted.
            BYTE shortPage[127] = {};
            shortPage[7] = 0x11;
            // The size goes in wParam and the buffer pointer in lParam; SendMessage does not
            // return until the page has handled it, so a stack buffer is enough.
            page.SendMessage(CAnalogDlg::WM_SENSOR_PAGE, sizeof shortPage, LPARAM(shortPage));
            EXPECT_EQ(driver.GetText(page, IDC_USSX_SONIC), "60");

            // Each flag bit lights its own lamp; bit 6 (by phase) none on this page.
            struct
            {
                // Byte 42 of the page carries the flags: 0x80 lights detect, 0x08 by level, 0x04
                // paper. 0x40 lights nothing on this page, and 0xFF lights all three but never by
                // phase.
                BYTE flags;
                bool detect, byLevel, paper;
            } const lamps[] = {{0x80, true, false, false},
                               {0x08, false, true, false},
                               {0x04, false, false, true},
                               {0x40, false, false, false},
                               {0xFF, true, true, true}};
            BYTE full[128] = {};
            for (const auto& l : lamps)
            {
                full[42] = l.flags;
                page.SendMessage(CAnalogDlg::WM_SENSOR_PAGE, sizeof full, LPARAM(full));
                EXPECT_EQ(LampOn(page, IDC_USSX_DETECT), l.detect) << int(l.flags);
                EXPECT_EQ(LampOn(page, IDC_USSX_BY_LEVEL), l.byLevel) << int(l.flags);
                EXPECT_EQ(LampOn(page, IDC_USSX_DETECT_PAPER), l.paper) << int(l.flags);
                EXPECT_FALSE(LampOn(page, IDC_USSX_BY_PHASE)) << int(l.flags);
            }
        });
    // Every failed read during the run was dropped, so no message box was raised.
    EXPECT_TRUE(driver.MessageBoxes().empty()) << "periodic read errors are dropped";
}

TEST_F(AnalogTest, ClosingWhileTheWorkerHangsInACommandLeavesNoThreadOnTheFrame)
{
    // A first frame, so the window layer's own threads are up before counting.
    Run([&](CAnalogDlg&, CAnalogUSSExDlg& page) { ASSERT_TRUE(Shows(page, "82", "0A", "82")); });
    // Counted after a first frame has closed, so only threads started by the next frame count as
    // newcomers.
    const ThreadCensus before;
    std::thread holder;
    std::atomic<bool> held{false}, release{false};
    // The tool's clock runs fast here: its 5 s limit passes in a fraction of a second.
    auto frame = std::make_unique<CAnalogDlg>();
    std::chrono::steady_clock::duration closing{};
    std::chrono::steady_clock::time_point t0;
    // The frame is owned here, not by Run, so it outlives the modal call and is destroyed only
    // when frame.reset() runs.
    Run(
        [&](CAnalogDlg&, CAnalogUSSExDlg& page)
        {
            ASSERT_TRUE(Shows(page, "82", "0A", "82"));
            EXPECT_FALSE(before.Newcomers().empty()) << "the worker runs";
            // The unit stops answering: the worker's next read waits inside the device.
            holder = std::thread(
                [&]
                {
                    // Holding the device lock makes the worker's next read wait inside the device.
                    std::lock_guard<std::recursive_mutex> lock(device->Mutex());
                    held = true;
                    // Let go after 3 s whatever happens, so a frame that waits for ever fails the test.
                    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                    // The lock is released when release is set, or after 3 s at the latest.
                    while (!release && std::chrono::steady_clock::now() < limit)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                });
            // Waits until the lock is really held before the frame is closed.
            while (!held)
                std::this_thread::yield();
            // Lets 50 ms pass with messages served, so the worker reaches the blocked read.
            driver.PumpUntil([] { return false; }, 50);
            // Taken just before the step returns and the handler clicks Close, so closing measures
            // the click up to the return of DoModal.
            t0 = std::chrono::steady_clock::now();
        },
        frame.get());
    closing = std::chrono::steady_clock::now() - t0;
    EXPECT_FALSE(release) << "the frame closed while the unit still held the read";
    // The frame is destroyed while the device is still blocked, so the worker wakes up to find it
    // gone.
    frame.reset();
    // Closing must end well within the 3 s the holder can block the device.
    EXPECT_LT(closing, std::chrono::seconds(2)) << "the frame waits only its limit for the worker";
    release = true;
    // The holder is joined before the census check so that it is not counted as a leftover thread.
    holder.join();
    // The worker's read ends; it finds the frame gone and leaves.
    EXPECT_EQ(before.NewcomersLeftAfter(std::chrono::seconds(10)), "")
        << "a thread of the closed frame is still running";
}

// The plainer page is not shown by the frame; it is built here on its own.
TEST_F(AnalogTest, ThePlainPageShowsThePhaseBitsAndIgnoresShortPages)
{
    // The plain page is created inside the frame's modal handler from its own template, with the
    // frame as parent.
    driver.OnModal(IDD_ANALOG,
                   [&](CDialog& frame)
                   {
                       CAnalogUSSDlg page;
                       CDialogTemplate tpl;
                       ASSERT_TRUE(LocPrepareTemplate(tpl, IDD_ANALOG_USS));
                       ASSERT_TRUE(page.CreateIndirect(tpl.m_hTemplate, &frame));
                       // Byte 7 is the sonic level, 8 the noise, 9 the eight phase bits and 10 the
                       // paper level. Byte 42 = 0x40 | 0x04 lights by phase and paper, but not
                       // detect.
                       BYTE bytes[128] = {};
                       bytes[7] = 0xFF;
                       bytes[8] = 0x01;
                       bytes[9] = 0xA5;
                       bytes[10] = 0x7E;
                       bytes[42] = 0x40 | 0x04;
                       page.SendMessage(CAnalogDlg::WM_SENSOR_PAGE, 128, LPARAM(bytes));
                       EXPECT_EQ(driver.GetText(page, IDC_USS_SONIC), "FF");
                       EXPECT_EQ(driver.GetText(page, IDC_USS_NOISE), "01");
                       EXPECT_EQ(driver.GetText(page, IDC_USS_PAPER_SONIC), "7E");
                       auto shown = [&](int id)
                       { return static_cast<CStatic*>(page.GetDlgItem(id))->GetBitmap(); };
                       EXPECT_EQ(shown(IDC_USS_DETECT_PAPER), page.GetLampBitmap(TRUE));
                       EXPECT_EQ(shown(IDC_USS_BY_PHASE), page.GetLampBitmap(TRUE));
                       EXPECT_EQ(shown(IDC_USS_DETECT), page.GetLampBitmap(FALSE));
                       // Phase lamp i follows bit i of 0xA5, so lamps 0, 2, 5 and 7 are lit.
                       for (int i = 0; i < 8; ++i)
                           EXPECT_EQ(shown(IDC_USS_PHASE0 + i), page.GetPhaseBitmap((0xA5 >> i) & 1)) << i;

                       bytes[7] = 0x11;
                       // The 127-byte page is refused, so the 0x11 in byte 7 never reaches the
                       // sonic field.
                       page.SendMessage(CAnalogDlg::WM_SENSOR_PAGE, 127, LPARAM(bytes));
                       EXPECT_EQ(driver.GetText(page, IDC_USS_SONIC), "FF") << "a short page changes nothing";
                       // The window is destroyed while its object, local to this handler, still
                       // exists, and before Close ends the frame.
                       page.DestroyWindow();
                       driver.Click(frame, IDC_ANALOG_CLOSE);
                   });
    CAnalogDlg frame;
    LocDoModal(frame, IDD_ANALOG);
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace
