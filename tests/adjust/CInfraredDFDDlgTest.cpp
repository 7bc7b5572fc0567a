// The infrared double-feed dialog on an open simulated scanner.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "AppFixture.h"
#include "CInfraredDFDDlg.h"
#include "LocDialog.h"
#include "SimCommandHold.h"
#include "SimFaults.h"
#include "SimVendorState.h"
#include "ThreadCensus.h"
#include "VendorRecords.h"
#include "resource.h"

namespace
{
using Sent = std::vector<std::string>;

// Sense triple that FailNext returns for the refused reads and writes in this file.
const SimSense kHardwareError{4, 0x44, 0x00};

class InfraredDfdTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        // The profile as the running program has it.
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // Each byte is 0xA0 plus its offset, so every byte is distinct. Bytes 6 to 63 then carry
        // A6 to DF, as the expected block writes show.
        std::vector<BYTE>& block = device->Store().EditBlob("dfd.block", 64);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = BYTE(0xA0 + i);
        SetWords(0x0123, 800, 4);
        device->Store().SetInt("dfd.light", 0x5A);
        device->ClearRecords();
    }
    // Writes three big-endian words at offsets 0, 2 and 4. For example, 800 is 0x0320 and becomes
    // bytes 03 20.
    void SetWords(WORD w0, WORD w2, WORD w4)
    {
        std::vector<BYTE>& block = device->Store().EditBlob("dfd.block", 64);
        const WORD words[] = {w0, w2, w4};
        for (int i = 0; i < 3; ++i)
        {
            block[size_t(2 * i)] = BYTE(words[i] >> 8);
            block[size_t(2 * i + 1)] = BYTE(words[i]);
        }
    }
    // EditBlob hands back the stored vector, and this returns a copy of it. Later edits in the
    // store do not change a block the test already took.
    std::vector<BYTE> Block() { return device->Store().EditBlob("dfd.block", 64); }
    // Reads the big-endian word at the offset. Bytes 03 20 read back as 800.
    WORD Word(int offset)
    {
        const std::vector<BYTE> b = Block();
        return WORD(b[size_t(offset)] << 8 | b[size_t(offset) + 1]);
    }
    // The vendor commands that sent data since the last call.
    Sent Take()
    {
        Sent sent;
        for (const std::string& s : VendorCommandsSent(*device))
            if (s.size() > 3 && s.substr(3) != " !")
                sent.push_back(s);
        device->ClearRecords();
        return sent;
    }
    // One rule for every dialog the test opens: the step of the Run that opened it, then Close.
    INT_PTR Run(std::function<void(CDialog&)> step)
    {
        if (!m_ruled)
        {
            m_ruled = true;
            driver.OnModal(IDD_INFRARED_DFD, [this](CDialog& dlg) {
                m_step(dlg);
                driver.Click(dlg, IDC_DFD_CLOSE);
            });
        }
        m_step = std::move(step);
        CInfraredDFDDlg dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_INFRARED_DFD);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }
    std::vector<std::string> Shown(CDialog& dlg)
    {
        std::vector<std::string> out;
        // Field order for the Shown vectors: thickness, coefficient, D/A init, light, then the
        // three calibration inputs.
        for (int id : {IDC_DFD_THICKNESS, IDC_DFD_COEFFICIENT, IDC_DFD_DA_INIT, IDC_DFD_LIGHT, IDC_DFD_CAL_THICKNESS,
                       IDC_DFD_CAL_AD, IDC_DFD_CAL_GAUGE})
            out.push_back(driver.GetText(dlg, id));
        return out;
    }
    bool m_ruled = false;
    std::function<void(CDialog&)> m_step;

    SimVendorState Unit()
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        return SimVendorOf(*device);
    }
};
} // namespace

TEST_F(InfraredDfdTest, OpensInHexWithTheBlockAndLightAndShowsThemInDecimalOnRequest)
{
    SetProfileInt("Double Feed Detection", "DFD Cal Thickness", 90);
    SetProfileInt("Double Feed Detection", "DFD Cal AD", 40);
    SetProfileInt("Double Feed Detection", "DFD Cal GAUGE", 30);
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg.m_hWnd), "Double Feed Detection");
        EXPECT_EQ(driver.GetCheck(dlg, IDC_DFD_HEX), BST_CHECKED);
        // In hex, word 2 = 800 shows as 320 and word 0 = 0x0123 as 123. The thickness is 800 / 4 =
        // 200, shown as C8. The light and the profile values 90, 40 and 30 show as 5A, 28 and 1E.
        EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"C8", "320", "123", "5A", "5A", "28", "1E"}));
        // The result is computed as 90 * 40 / 30 = 120.0, with one decimal place.
        EXPECT_EQ(driver.GetText(dlg, IDC_DFD_CAL_RESULT), "90 * 40 / 30 = 120.0[um]");
        driver.SetCheck(dlg, IDC_DFD_DEC, BST_CHECKED);
        EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"200", "800", "291", "90", "90", "40", "30"}));
        EXPECT_EQ(Take(), Sent{}) << "opening and switching write nothing";
    });
    EXPECT_EQ(Take(), Sent{});
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(InfraredDfdTest, SetWritesTheWordsTakenInTheShownModeAndKeepsTheRestOfTheBlock)
{
    struct Case
    {
        const char* name;
        bool hex;
        const char* thickness;
        const char* coefficient;
        bool illegal;
        bool written;
        WORD word2, word4;
    };
    // The coefficient goes to word 2 and coefficient / thickness goes to word 4. For example, 800
    // / 100 = 8, hex 320 / 64 = 8, and 1f4 / a = 500 / 10 = 50. Thickness 0 is reported as
    // illegal, yet it is written with word 4 left at 4. Text that does not parse writes nothing at
    // all.
    const Case cases[] = {
        {"decimal", false, "100", "800", false, true, 800, 8},
        {"hexadecimal", true, "64", "320", false, true, 800, 8},
        {"lower-case hexadecimal", true, "a", "1f4", false, true, 500, 50},
        {"decimal thickness 0", false, "0", "600", true, true, 600, 4},
        {"hexadecimal thickness 0", true, "000", "258", true, true, 600, 4},
        {"a letter that is no hex digit", true, "6G", "320", true, false, 800, 4},
        {"a blank in a hex number", true, "64", "3 20", true, false, 800, 4},
        {"a decimal text that is no number", false, "abc", "800", true, false, 800, 4},
    };
    const std::vector<BYTE> before = Block();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetWords(0x0123, 800, 4);
        driver.MessageBoxes();
        const size_t boxes = driver.MessageBoxes().size();
        Run([&](CDialog& dlg) {
            driver.SetCheck(dlg, c.hex ? IDC_DFD_HEX : IDC_DFD_DEC, BST_CHECKED);
            driver.SetText(dlg, IDC_DFD_THICKNESS, c.thickness);
            driver.SetText(dlg, IDC_DFD_COEFFICIENT, c.coefficient);
            Take();
            driver.Click(dlg, IDC_DFD_SET);
            // The light is not touched in these cases, so a write is just the one block command.
            EXPECT_EQ(Take().size(), c.written ? 1u : 0u) << "one block write, and the light unchanged";
        });
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + (c.illegal ? 1 : 0));
        if (c.illegal)
        {
            EXPECT_EQ(driver.MessageBoxes().back().text, "Illegal Value");
            EXPECT_EQ(driver.MessageBoxes().back().caption, "");
        }
        EXPECT_EQ(Word(0), 0x0123);
        EXPECT_EQ(Word(2), c.word2);
        EXPECT_EQ(Word(4), c.word4);
        const std::vector<BYTE> after = Block();
        // Only words 0 to 2 may differ: the rest of the block as read is sent back unchanged.
        EXPECT_TRUE(std::equal(after.begin() + 6, after.end(), before.begin() + 6)) << "bytes 6 to 63 as read";
    }
}

TEST_F(InfraredDfdTest, ACoefficientOverAThicknessShowsTheSameThicknessOnTheNextOpening)
{
    Run([&](CDialog& dlg) {
        driver.SetCheck(dlg, IDC_DFD_DEC, BST_CHECKED);
        driver.SetText(dlg, IDC_DFD_THICKNESS, "100");
        driver.SetText(dlg, IDC_DFD_COEFFICIENT, "800");
        driver.SetText(dlg, IDC_DFD_DA_INIT, "7");
        driver.SetText(dlg, IDC_DFD_LIGHT, "91");
        Take();
        driver.Click(dlg, IDC_DFD_SET);
        // D/A init 7 fills word 0 as 00 07, 800 gives 03 20, and 800 / 100 gives 00 08. The light
        // 91 is 0x5B, sent in its own 80 command after the block.
        EXPECT_EQ(Take(), (Sent{"21: 00 07 03 20 00 08 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 "
                                "BA BB BC BD BE BF C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 "
                                "D5 D6 D7 D8 D9 DA DB DC DD DE DF",
                                "80: 5B"}))
            << "the block, then the light that changed";
        driver.Click(dlg, IDC_DFD_SET);
        // A second Set with nothing changed sends only the block.
        EXPECT_EQ(Take().size(), 1u) << "the light is sent only when it changes";
    });
    EXPECT_EQ(device->Store().GetInt("dfd.light"), 0x5Bu);
    Run([&](CDialog& dlg) {
        // On reopening, 800 / 8 = 100 shows as hex 64, and the light reads back as 5B.
        EXPECT_EQ(driver.GetText(dlg, IDC_DFD_THICKNESS), "64");
        EXPECT_EQ(driver.GetText(dlg, IDC_DFD_LIGHT), "5B");
    });
}

TEST_F(InfraredDfdTest, AZeroPerThicknessWordOpensWithThicknessZero)
{
    // A word 4 of 0 gives a thickness of 0 at opening, instead of a division by zero.
    SetWords(0x10, 800, 0);
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_DFD_THICKNESS), "0");
        EXPECT_EQ(driver.GetText(dlg, IDC_DFD_CAL_RESULT), "0 * 0 / 0 = 0.0[um]");
    });
    EXPECT_TRUE(driver.MessageBoxes().empty()) << "opening complains about nothing";
}

TEST_F(InfraredDfdTest, CalWorksOutTheThicknessAndTheReferenceValuesAreKept)
{
    struct Case
    {
        const char *thickness, *ad, *gauge, *shown;
    };
    // 100 * 50 / 3 = 1666.67 shows as 1666.7. A gauge of 0 shows 0.0 instead of dividing. 7 * 9 /
    // 2 = 31.5. The last case is kept in the profile and appears again on the next opening.
    const Case cases[] = {
        {"100", "50", "3", "100 * 50 / 3 = 1666.7[um]"},
        {"100", "50", "0", "100 * 50 / 0 = 0.0[um]"},
        {"7", "9", "2", "7 * 9 / 2 = 31.5[um]"},
    };
    Run([&](CDialog& dlg) {
        driver.SetCheck(dlg, IDC_DFD_DEC, BST_CHECKED);
        for (const Case& c : cases)
        {
            driver.SetText(dlg, IDC_DFD_CAL_THICKNESS, c.thickness);
            driver.SetText(dlg, IDC_DFD_CAL_AD, c.ad);
            driver.SetText(dlg, IDC_DFD_CAL_GAUGE, c.gauge);
            driver.Click(dlg, IDC_DFD_CAL);
            EXPECT_EQ(driver.GetText(dlg, IDC_DFD_CAL_RESULT), c.shown);
        }
        EXPECT_EQ(Take(), Sent{}) << "Cal writes nothing to the unit";
    });
    DWORD value = 0;
    ASSERT_TRUE(GetProfileInt("Double Feed Detection", "DFD Cal Thickness", &value));
    EXPECT_EQ(value, 7u);
    ASSERT_TRUE(GetProfileInt("Double Feed Detection", "DFD Cal GAUGE", &value));
    EXPECT_EQ(value, 2u);
    Run([&](CDialog& dlg) { EXPECT_EQ(driver.GetText(dlg, IDC_DFD_CAL_RESULT), "7 * 9 / 2 = 31.5[um]"); });
}

TEST_F(InfraredDfdTest, TheChannelsFollowTheUnitAndTheMotorRunsForwardInColourAt300)
{
    Run([&](CDialog& dlg) {
        // Returning to 0x42 after 0x17 shows that the field updates on each change and not only
        // once. Hex is shown without leading zeros, as %X gives.
        for (BYTE ch3 : {0x42, 0x17, 0x42})
        {
            {
                std::lock_guard<std::recursive_mutex> lock(device->Mutex());
                SimVendorOf(*device).adValues[3] = ch3;
            }
            char want[4];
            std::snprintf(want, sizeof want, "%X", ch3);
            EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(dlg, IDC_DFD_CH3) == want; }, 3000)) << want;
        }
        EXPECT_NE(driver.GetText(dlg, IDC_DFD_CH2), "");
        driver.SetCheck(dlg, IDC_DFD_DEC, BST_CHECKED);
        // In decimal, 0x42 shows as 66.
        EXPECT_TRUE(driver.PumpUntil([&] { return driver.GetText(dlg, IDC_DFD_CH3) == "66"; }, 3000));

        // Each click toggles the motor. The third click leaves it running, so the close must stop
        // it.
        driver.Click(dlg, IDC_DFD_MOTOR);
        SimMotor motor = Unit().mainMotor;
        EXPECT_TRUE(motor.running);
        EXPECT_EQ(motor.speed, 300);
        EXPECT_EQ(motor.flags, 1) << "forward, colour";
        driver.Click(dlg, IDC_DFD_MOTOR);
        EXPECT_FALSE(Unit().mainMotor.running);
        driver.Click(dlg, IDC_DFD_MOTOR);
    });
    EXPECT_FALSE(Unit().mainMotor.running) << "closing stops the motor left running";
}

TEST_F(InfraredDfdTest, ARefusedReadAtOpeningIsShownAndEndsTheDialog)
{
    // A refusal at either opening read ends the dialog with IDCANCEL and shows one topmost box
    // with an empty caption.
    for (int sub : {0x20, 0x80})
    {
        SCOPED_TRACE(sub);
        const size_t boxes = driver.MessageBoxes().size();
        device->FailNext(0xFF, 1, kHardwareError, sub);
        CInfraredDFDDlg dlg;
        EXPECT_EQ(LocDoModal(dlg, IDD_INFRARED_DFD), IDCANCEL);
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
        EXPECT_NE(driver.MessageBoxes().back().text, "");
        EXPECT_EQ(driver.MessageBoxes().back().caption, "");
        EXPECT_TRUE(driver.MessageBoxes().back().type & MB_TOPMOST);
    }
    EXPECT_EQ(Take(), Sent{}) << "nothing written";
}

TEST_F(InfraredDfdTest, ARefusedWriteIsShownAndTheDialogStaysOpen)
{
    Run([&](CDialog& dlg) {
        // The refused block write is recorded with a trailing " !", and no 80 light command
        // follows it.
        device->FailNext(0xFF, 1, kHardwareError, 0x21);
        driver.SetText(dlg, IDC_DFD_LIGHT, "60");
        driver.Click(dlg, IDC_DFD_SET);
        ASSERT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
        EXPECT_TRUE(dlg.IsWindowVisible());
        EXPECT_EQ(Take(), Sent{"21: 01 23 03 20 00 04 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA "
                               "BB BC BD BE BF C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF D0 D1 D2 D3 D4 D5 D6 "
                               "D7 D8 D9 DA DB DC DD DE DF !"})
            << "the light waits for a write that goes through";
        // The next Set sends both the block and the light, since the stored light still differs.
        // The store then holds 0x60.
        driver.Click(dlg, IDC_DFD_SET);
        EXPECT_EQ(Take().size(), 2u);
    });
    EXPECT_EQ(device->Store().GetInt("dfd.light"), 0x60u);
}

TEST_F(InfraredDfdTest, AFailedChannelReadEndsTheMonitorAndKeepsTheFields)
{
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimVendorOf(*device).adValues[3] = 0x33;
    }
    Run([&](CDialog& dlg) {
        ASSERT_TRUE(driver.PumpUntil([&] { return driver.GetText(dlg, IDC_DFD_CH3) == "33"; }, 3000));
        // A one-shot fault on the 0xFF 0x55 channel read. After it fires, the field keeps 33 even
        // though the unit now has 0x11.
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = 0x55;
        rule.times = 1;
        const int id = SimAddFault(*device, rule);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimVendorOf(*device).adValues[3] = 0x11;
        }
        ASSERT_TRUE(driver.PumpUntil([&] { return SimFaultHits(*device, id) == 1; }, 3000));
        driver.PumpUntil([] { return false; }, 100);
        EXPECT_EQ(driver.GetText(dlg, IDC_DFD_CH3), "33");
        // A monitor that ended is not running again.
        device->ClearRecords();
        driver.PumpUntil([] { return false; }, 100);
        EXPECT_TRUE(VendorCommandsSent(*device).empty());
    });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(InfraredDfdTest, ClosingWhileTheMonitorIsInsideAReadLeavesNoThreadAndNoMotorRunning)
{
    // A first run, so the window layer's own threads are up before counting.
    Run([&](CDialog& dlg) { driver.PumpUntil([&] { return driver.GetText(dlg, IDC_DFD_CH3) != ""; }, 3000); });
    const ThreadCensus before;
    std::optional<SimCommandHold> hold;
    std::thread releaser;
    Run([&](CDialog& dlg) {
        driver.Click(dlg, IDC_DFD_MOTOR);
        ASSERT_TRUE(Unit().mainMotor.running);
        // Holds the next channel read for up to 3000 ms and waits until the monitor thread is
        // stuck inside it.
        hold.emplace(*device, 0xFF, 0x55, 3000);
        ASSERT_TRUE(driver.PumpUntil([&] { return hold->HeldCount() == 1; }, 3000));
        EXPECT_FALSE(before.Newcomers().empty()) << "the monitor runs";
        // The motor's stop at close waits behind the held read; the unit answers a little later.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            hold->Release();
        });
    });
    releaser.join();
    // Only one read was held, so the monitor issued no further read after the release.
    EXPECT_EQ(hold->HeldCount(), 1);
    EXPECT_EQ(before.NewcomersLeftAfter(std::chrono::seconds(10)), "");
    EXPECT_FALSE(Unit().mainMotor.running);
}
