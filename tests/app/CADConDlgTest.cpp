// The A/D converter monitor on an open simulated scanner, run by the test driver.
#include <filesystem>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "CADConDlg.h"
#include "LocDialog.h"
#include "SimVendorState.h"
#include "ThreadCensus.h"
#include "resource.h"

namespace
{
const char kSection[] = "AD Converter Monitor";

class AdConTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        // The profile as the running program has it.
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // Replaces the channel bytes under the device's recursive mutex, so the dialog's reader never
    // sees a half-written vector; every test here passes sixteen values, one per channel.
    void SetChannels(const std::vector<BYTE>& values)
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimVendorOf(*device).adValues = values;
    }
    // Registers the step for this dialog id, runs the dialog modally, and clicks Close after the
    // step so DoModal can return; the step is captured by value because the handler is called from
    // inside LocDoModal. Failures the driver collected inside the handler are checked only after
    // the dialog has closed.
    void Run(std::function<void(CADConDlg&)> step)
    {
        driver.OnModal(IDD_ADCON_MONITOR, [step, this](CDialog& dlg) {
            step(static_cast<CADConDlg&>(dlg));
            driver.Click(dlg, IDC_AD_CLOSE);
        });
        CADConDlg dlg;
        LocDoModal(dlg, IDD_ADCON_MONITOR);
        EXPECT_TRUE(driver.Failures().empty());
    }
    // Channel ch is read from control IDC_AD_CHANNEL0 + ch, so the sixteen channel controls must
    // have consecutive ids.
    std::string Channel(CDialog& dlg, int ch) { return driver.GetText(dlg, IDC_AD_CHANNEL0 + ch); }
    // Counts recorded commands that succeeded, start with 0xFF, carry 0xC9 in byte 2 and send
    // value as their first data byte; failed attempts are left out, so a refused switch is not
    // counted.
    int DfdCommands(BYTE value)
    {
        int n = 0;
        for (const SimRecord& r : device->Records())
            n += r.status == SimStatus::Good && r.cdb.size() > 2 && r.cdb[0] == 0xFF && r.cdb[2] == 0xC9 && !r.dataOut.empty() &&
                 r.dataOut[0] == value;
        return n;
    }
};

// Sixteen channels, all at v.
std::vector<BYTE> Flat(BYTE v)
{
    return std::vector<BYTE>(16, v);
}
} // namespace

TEST_F(AdConTest, ShowsEveryChannelAsHexAndAveragesTheKeptReadings)
{
    // Channel ch gets 0x10 * ch + 1 (channel 0 is 01h, channel 15 is F1h). Channel 5 gets 10
    // instead, so seeing "0Ah" there proves that a reading of this table has arrived.
    std::vector<BYTE> ramp(16);
    for (int ch = 0; ch < 16; ++ch)
        ramp[size_t(ch)] = BYTE(ch == 5 ? 10 : 0x10 * ch + 1);
    SetChannels(ramp);
    Run([&](CADConDlg& dlg) {
        ASSERT_TRUE(driver.PumpUntil([&] { return Channel(dlg, 5) == "0Ah"; }, 5000));
        EXPECT_EQ(Channel(dlg, 0), "01h");
        EXPECT_EQ(Channel(dlg, 15), "F1h");
        EXPECT_EQ(dlg.GetAverageCount(), 1);

        // A count of 1 follows each new reading.
        SetChannels(Flat(0x20));
        EXPECT_TRUE(driver.PumpUntil([&] { return Channel(dlg, 15) == "20h"; }, 5000));

        // With 30 kept readings a step from 0x20 to 0x60 shows the mean of what is held.
        driver.SetText(dlg, IDC_AD_AVERAGE, "30");
        EXPECT_EQ(dlg.GetAverageCount(), 30);
        // Each kept reading adds sixteen bytes, one per channel, so 30 readings fill 480 bytes.
        ASSERT_TRUE(driver.PumpUntil([&] { return dlg.GetHistory().GetSize() == 30 * 16; }, 10000));
        SetChannels(Flat(0x60));
        ASSERT_TRUE(driver.PumpUntil(
            [&] {
                const CMsgBuffer& h = dlg.GetHistory();
                // Waits until the newest byte is 0x60 while the oldest is still 0x20, so the
                // history holds a mix of both levels.
                return h.GetByte(int(h.GetSize()) - 1) == 0x60 && h.GetByte(0) == 0x20;
            },
            5000));
        const CMsgBuffer& h = dlg.GetHistory();
        EXPECT_EQ(h.GetSize(), 30 * 16) << "the oldest readings leave as new ones come";
        // Counts the rows, sixteen bytes each, whose first byte already holds the new level.
        int newer = 0;
        for (int row = 0; row < 30; ++row)
            newer += h.GetByte(row * 16) == 0x60;
        char want[8];
        // The rounded mean of the 30 held values: doubling and adding 30 before dividing by 60
        // rounds to the nearest integer. With newer = 10: (0x20*20*2 + 0x60*10*2 + 30) / 60 = 3230
        // / 60 = 53, shown as "35h".
        std::snprintf(want, sizeof want, "%02Xh", (0x20 * (30 - newer) * 2 + 0x60 * newer * 2 + 30) / 60);
        EXPECT_EQ(Channel(dlg, 7), want);
    });
}

TEST_F(AdConTest, TheCountStaysWithinItsRangeAndIsKeptInTheProfile)
{
    SetProfileInt(kSection, "Chata Count", 0); // a stored count below the range
    Run([&](CADConDlg& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_AD_AVERAGE), "1");
        // 0, 31 and -4 are refused, and the field goes back to the last accepted count; the first
        // test accepts 30, which fixes the range this test probes at 1 to 30.
        for (const char* typed : {"0", "31", "-4"})
        {
            driver.SetText(dlg, IDC_AD_AVERAGE, typed);
            EXPECT_EQ(driver.GetText(dlg, IDC_AD_AVERAGE), "1") << typed;
            EXPECT_EQ(dlg.GetAverageCount(), 1) << typed;
        }
        driver.SetText(dlg, IDC_AD_AVERAGE, "7");
        EXPECT_EQ(dlg.GetAverageCount(), 7);
        driver.SetText(dlg, IDC_AD_AVERAGE, "31");
        // A refused entry restores 7, the count in force, not the 1 the dialog started with.
        EXPECT_EQ(driver.GetText(dlg, IDC_AD_AVERAGE), "7");
        EXPECT_TRUE(driver.PumpUntil([&] { return dlg.GetHistory().GetSize() == 7 * 16; }, 5000));
    });
    // Read only after the dialog has closed, so the value stored by the dialog can be checked.
    DWORD stored = 0;
    ASSERT_TRUE(GetProfileInt(kSection, "Chata Count", &stored));
    EXPECT_EQ(stored, 7u);
}

TEST_F(AdConTest, DfdAdjustSwitchesOnlyWhenTheCommandSucceedsAndIsOffAfterClosing)
{
    Run([&](CADConDlg& dlg) {
        // Queues a single failure for the next matching command, so the first click fails and the
        // second one goes through.
        device->FailNext(0xFF, 1, SimSense{4, 0x44, 0x00}, 0xC9);
        driver.Click(dlg, IDC_AD_DFD_ADJ);
        EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(IDC_AD_DFD_ADJ))->GetCheck(), BST_UNCHECKED);
        EXPECT_TRUE(driver.MessageBoxes().empty()) << "the failure is dropped silently";

        driver.Click(dlg, IDC_AD_DFD_ADJ);
        EXPECT_EQ(static_cast<CButton*>(dlg.GetDlgItem(IDC_AD_DFD_ADJ))->GetCheck(), BST_CHECKED);
        EXPECT_EQ(DfdCommands(1), 1);
        EXPECT_EQ(DfdCommands(0), 0);
    });
    // Run has returned here, so the dialog is closed and the off command it sent is counted.
    EXPECT_EQ(DfdCommands(0), 1) << "closing with the output on switches it off once";
}

TEST_F(AdConTest, ClosingWhileAReadIsInFlightLeavesNoThreadBehind)
{
    // Threads are counted before the dialog opens, so the reader it starts shows up as a newcomer.
    const ThreadCensus before;
    std::thread holder;
    std::atomic<bool> held{false};
    Run([&](CADConDlg& dlg) {
        ASSERT_TRUE(driver.PumpUntil([&] { return !Channel(dlg, 0).empty(); }, 5000));
        EXPECT_FALSE(before.Newcomers().empty()) << "the reader runs";
        // The unit stops answering for a while: the reader's next read waits inside the device.
        holder = std::thread([&] {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        // Spins until the holder really owns the device lock; otherwise the dialog could close
        // before the reader is blocked.
        while (!held)
            std::this_thread::yield();
        // The predicate is never true: this only lets 60 ms pass while messages are served, so the
        // reader reaches the blocked device.
        driver.PumpUntil([] { return false; }, 60);
    });
    // The holder is joined before the check because it was also started after the census and would
    // otherwise count as a thread left behind.
    holder.join();
    EXPECT_EQ(before.NewcomersLeftAfter(std::chrono::seconds(10)), "");
}
