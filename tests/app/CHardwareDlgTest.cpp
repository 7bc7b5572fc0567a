// The hardware register dialog on an open simulated scanner: big-endian peeks and pokes of
// every width at odd addresses, typed texts that do not parse, command errors and the
// remembered addresses.
#include "AppFixture.h"
#include "CHardwareDlg.h"
#include "CZeltoToolDlg.h"
#include "LocDialog.h"
#include "SimMemory.h"
#include "resource.h"

namespace
{
// Drives the hardware register dialog against the simulator. Each test registers a step, and Run
// opens the dialog modally. The test driver hands the dialog to that step, which types into a
// row's address and value edits and presses the row's buttons. The step checks the simulated RAM,
// the dialog's texts and the recorded commands while the dialog is still open, and it must close
// the dialog itself. The typed addresses from 30018DE8 land at kRam upward, as the first test
// shows, and the driver's message boxes and failures are checked after Run returns.
const DWORD kRam = kSimEraseRamBase;

class HardwareTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        // Gives the app a registry key, so the dialog's remembered addresses go under it; the last
        // test reads them back through the same profile calls.
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // Cleared after opening, so the opening's own commands do not count in MemoryCommands or
        // in the record checks.
        device->ClearRecords();
        // Registered once and forwarding to m_step, so each Run call only swaps the step.
        driver.OnModal(IDD_HARDWARE, [this](CDialog& dlg) { m_step(dlg); });
    }
    void Run(std::function<void(CDialog&)> step)
    {
        m_step = std::move(step);
        CHardwareDlg dlg;
        // Blocks until the step closes the dialog.
        LocDoModal(dlg, IDD_HARDWARE);
        EXPECT_TRUE(driver.Failures().empty());
    }
    std::vector<BYTE> Ram(DWORD address, DWORD n)
    {
        std::vector<BYTE> out(n);
        EXPECT_TRUE(SimMemoryRead(*device, address, out.data(), n));
        return out;
    }
    void SetRam(DWORD address, const std::vector<BYTE>& bytes)
    {
        ASSERT_TRUE(SimMemoryWrite(*device, address, bytes.data(), DWORD(bytes.size())));
    }
    // Types into a row and presses one of its buttons.
    void Press(CDialog& dlg, int addressEdit, const std::string& address, int button)
    {
        driver.SetText(dlg, addressEdit, address);
        driver.Click(dlg, button);
    }
    size_t MemoryCommands() const
    {
        size_t n = 0;
        for (const std::string& op : Opcodes())
            n += op.rfind("3B", 0) == 0 || op.rfind("3C", 0) == 0;
        return n;
    }

    std::function<void(CDialog&)> m_step;
};

TEST_F(HardwareTest, PeeksAndPokesEveryWidthBigEndianAtOddAddresses)
{
    // kRam + 0x11 is typed below as 30018DF9.
    SetRam(kRam + 0x11, {0x00, 0x00, 0x00, 0x0A});
    Run([&](CDialog& dlg) {
        driver.SetText(dlg, IDC_DWORD1_VALUE, "12345678");
        // 30018DE9 is kRam + 1, and the reads that follow take their bytes from this one write.
        Press(dlg, IDC_DWORD1_ADDRESS, "30018de9", IDC_DWORD1_WRITE);
        EXPECT_EQ(Ram(kRam + 1, 4), (std::vector<BYTE>{0x12, 0x34, 0x56, 0x78}));

        Press(dlg, IDC_BYTE_ADDRESS, "30018DE9", IDC_BYTE_READ);
        EXPECT_EQ(driver.GetText(dlg, IDC_BYTE_VALUE), "12");
        // 30018DEA starts one byte later, so the word is the middle bytes 34 56.
        Press(dlg, IDC_WORD3_ADDRESS, "30018DEA", IDC_WORD3_READ);
        EXPECT_EQ(driver.GetText(dlg, IDC_WORD3_VALUE), "3456");
        Press(dlg, IDC_DWORD4_ADDRESS, "30018DE9", IDC_DWORD4_READ);
        EXPECT_EQ(driver.GetText(dlg, IDC_DWORD4_VALUE), "12345678");

        // The four bytes SetRam put at kRam + 0x11 read back padded to eight digits, and the byte
        // three further on at 30018DFC keeps its leading zero as 0A.
        Press(dlg, IDC_DWORD2_ADDRESS, "30018DF9", IDC_DWORD2_READ);
        EXPECT_EQ(driver.GetText(dlg, IDC_DWORD2_VALUE), "0000000A") << "all eight digits";
        Press(dlg, IDC_BYTE_ADDRESS, "30018DFC", IDC_BYTE_READ);
        EXPECT_EQ(driver.GetText(dlg, IDC_BYTE_VALUE), "0A");

        // A value wider than its row keeps only its low part. Byte 1FF writes FF at kRam + 3, and
        // word 12345 writes 23 45 at kRam + 5 and + 6, which leaves 12 34 FF 78 23 45 from kRam +
        // 1.
        driver.SetText(dlg, IDC_BYTE_VALUE, "1FF");
        Press(dlg, IDC_BYTE_ADDRESS, "30018DEB", IDC_BYTE_WRITE);
        driver.SetText(dlg, IDC_WORD4_VALUE, "12345");
        Press(dlg, IDC_WORD4_ADDRESS, "30018DED", IDC_WORD4_WRITE);
        EXPECT_EQ(Ram(kRam + 1, 6), (std::vector<BYTE>{0x12, 0x34, 0xFF, 0x78, 0x23, 0x45}))
            << "values are cut to the row's width";
        driver.Click(dlg, IDCANCEL);
    });
    // Nothing in the run above raised a message box.
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(HardwareTest, TextsThatDoNotParseSayInvalidParamAndSendNothing)
{
    Run([&](CDialog& dlg) {
        // A value that parses is set first, so every box in the loop comes from the address text.
        driver.SetText(dlg, IDC_WORD2_VALUE, "1");
        // Leading or trailing space, a 0x prefix, a sign and an h suffix are all refused.
        const std::string bad[] = {" 1a2b", "1a2b ", "0x10", "-1", "10h"};
        for (const std::string& text : bad)
        {
            Press(dlg, IDC_WORD2_ADDRESS, text, IDC_WORD2_READ);
            Press(dlg, IDC_WORD2_ADDRESS, text, IDC_WORD2_WRITE);
        }
        driver.SetText(dlg, IDC_DWORD3_VALUE, "12 34");
        // Here the address parses, and it is the inner space in the value that is refused.
        Press(dlg, IDC_DWORD3_ADDRESS, "30018DE8", IDC_DWORD3_WRITE);
        EXPECT_EQ(MemoryCommands(), 0u);
        // Five texts times two buttons, plus the bad value, gives 11 boxes, and no memory command
        // went out.
        ASSERT_EQ(driver.MessageBoxes().size(), 11u);
        for (const auto& box : driver.MessageBoxes())
            EXPECT_EQ(box.text, "Invalid param");

        // An empty address is not refused: the read goes out with address 0.
        Press(dlg, IDC_BYTE_ADDRESS, "", IDC_BYTE_READ);
        EXPECT_EQ(Opcodes().back(), "3B 00 00") << "an empty address is 0";
        EXPECT_EQ(device->Records().back().cdb[5], 0);
        // cdb bytes 4 and 5 carry the low two address bytes, high first, so 1a2b gives 1A then 2B.
        Press(dlg, IDC_WORD1_ADDRESS, "1a2b", IDC_WORD1_READ);
        EXPECT_EQ(device->Records().back().cdb[4], 0x1A);
        EXPECT_EQ(device->Records().back().cdb[5], 0x2B);
        driver.Click(dlg, IDCANCEL);
    });
}

TEST_F(HardwareTest, ACommandErrorIsShownAndTheValueKept)
{
    Run([&](CDialog& dlg) {
        driver.SetText(dlg, IDC_WORD1_VALUE, "BEEF");
        // Fails the next 3B command once with this sense, so the word read below is the one
        // refused.
        device->FailNext(0x3B, 1, SimSense{2, 0x04, 0x00});
        Press(dlg, IDC_WORD1_ADDRESS, "30018DE8", IDC_WORD1_READ);
        ASSERT_EQ(driver.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
        EXPECT_TRUE(driver.MessageBoxes()[0].type & MB_TOPMOST);
        // The failed read leaves the value edit as it was typed.
        EXPECT_EQ(driver.GetText(dlg, IDC_WORD1_VALUE), "BEEF");
        driver.Click(dlg, IDCANCEL);
    });
}

TEST_F(HardwareTest, AddressesComeBackOnlyAfterOK)
{
    const int edits[] = {IDC_BYTE_ADDRESS,  IDC_WORD1_ADDRESS,  IDC_WORD2_ADDRESS,  IDC_WORD3_ADDRESS,
                         IDC_WORD4_ADDRESS, IDC_DWORD1_ADDRESS, IDC_DWORD2_ADDRESS, IDC_DWORD3_ADDRESS,
                         IDC_DWORD4_ADDRESS};
    // A key of the same form that none of the dialog's rows uses; it must survive an OK.
    app->WriteProfileString("Hardware", "Address WORD(0)", "kept");
    // Puts the prefix and the edit's own id into each address edit, so each stored text names its
    // edit.
    auto type = [&](CDialog& dlg, const char* prefix) {
        for (int id : edits)
            driver.SetText(dlg, id, prefix + std::to_string(id));
    };
    Run([&](CDialog& dlg) {
        type(dlg, "A");
        driver.Click(dlg, IDCANCEL);
    });
    // Cancel stored nothing, so the edits open empty, and the preset WORD(0) text shows in none of
    // them.
    Run([&](CDialog& dlg) {
        for (int id : edits)
            EXPECT_EQ(driver.GetText(dlg, id), "");
        type(dlg, "B");
        driver.Click(dlg, IDOK);
    });
    Run([&](CDialog& dlg) {
        for (int id : edits)
            EXPECT_EQ(driver.GetText(dlg, id), "B" + std::to_string(id));
        driver.Click(dlg, IDCANCEL);
    });
    // The DWORD(4) row's key holds B followed by IDC_DWORD4_ADDRESS, which these expectations put
    // at 1046.
    EXPECT_EQ(std::string(app->GetProfileString("Hardware", "Address DWORD(4)", "")), "B1046");
    EXPECT_EQ(std::string(app->GetProfileString("Hardware", "Address WORD(0)", "")), "kept");
}

TEST_F(HardwareTest, MemoryOpensTheDump)
{
    // The dump closes itself as soon as it opens, so the click returns to the hardware dialog.
    driver.OnModal(IDD_MEMORY_DUMP, [&](CDialog& dump) { driver.Click(dump, IDC_DUMP_CLOSE); });
    Run([&](CDialog& dlg) {
        driver.Click(dlg, IDC_MEMORY);
        driver.Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_HARDWARE, IDD_MEMORY_DUMP}));
}

TEST_F(HardwareTest, TheMainDialogsButtonRunsIt)
{
    app->m_nUserLevel = 5;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& main) {
        driver.Click(main, IDC_HARDWARE);
        driver.Click(main, IDC_CLOSE);
    });
    // Run is not used here: the SetUp hook runs this step when the main dialog's button opens the
    // hardware dialog.
    m_step = [&](CDialog& dlg) { driver.Click(dlg, IDCANCEL); };
    CZeltoToolDlg main;
    LocDoModal(main, IDD_ZELTOTOOL_DIALOG);
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_ZELTOTOOL_DIALOG, IDD_HARDWARE}));
    EXPECT_TRUE(driver.Failures().empty());
}
} // namespace
