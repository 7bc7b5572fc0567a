// The scanner configuration editor on an open simulated scanner: its hex texts, the empty list of
// this system, and parameters a test puts into the list (the factory scale as one value, the regist
// words as bytes), read, edited and written back through the two child editors.
#include "AppFixture.h"
#include "CRect.h"
#include "CScannerCfgDlg.h"
#include "HexText.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "resource.h"

namespace
{
// Tests the scanner configuration dialog, whose parameter list is empty on this system, so tests
// add entries to dlg.m_List before Run opens it. One entry is a two-byte value parameter: the
// tests fail 0x43 to break its read and 0x44 to break its write. The other is a four-byte
// byte-array parameter. Run adds a click on IDC_CFG_CLOSE after each step. Editor finds the child
// editor window that holds a control, which tells the value editor from the byte editor, and
// AtPlaceholder tells whether an editor sits at IDC_CFG_PLACE. Store values are planted before
// opening and read back after Set.
class ScannerCfgTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        driver.SetModalTimeout(8000);
    }
    void AddScale(CScannerCfgDlg& dlg)
    {
        dlg.m_List.AddTail(new CScannerCfg("Factory Scale", 0x43, 0, 0x44, 0, CScannerCfg::KIND_VALUE, 2));
    }
    void AddRegist(CScannerCfgDlg& dlg)
    {
        dlg.m_List.AddTail(new CScannerCfg("Regist", 0x47, 0, 0x48, 0, CScannerCfg::KIND_ARRAY, 4));
    }
    void Run(CScannerCfgDlg& dlg, std::function<void(CDialog&)> step)
    {
        driver.OnModal(IDD_SCANNER_CFG, [step, this](CDialog& d) {
            step(d);
            driver.Click(d, IDC_CFG_CLOSE);
        });
        LocDoModal(dlg, IDD_SCANNER_CFG);
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    }
    // The child editor that holds the control, and whether it shows at the placeholder.
    HWND Editor(CDialog& dlg, int controlId)
    {
        // Only the dialog's direct children are searched. The first one that has controlId as its
        // own child is returned, or NULL if none has it.
        for (HWND child = ::GetWindow(dlg.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (::GetDlgItem(child, controlId))
                return child;
        return NULL;
    }
    bool AtPlaceholder(CDialog& dlg, HWND editor)
    {
        CRect place, r;
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_CFG_PLACE), &place);
        ::GetWindowRect(editor, &r);
        // Only the screen top-left corners are compared.
        return place.TopLeft() == r.TopLeft();
    }
    // Dereferences the blob directly, so it is called only once the test has made regist.data.
    std::vector<BYTE> Regist() { return *device->Store().FindBlob("regist.data"); }
    size_t MessageBoxCount() const { return driver.MessageBoxes().size(); }
};
} // namespace

TEST(HexText, FormatAndParse)
{
    const struct
    {
        DWORD value;
        const char* text;
    } formats[] = {{0, "0"}, {255, "FF"}, {0x1234, "1234"}, {0xFFFFFFFF, "FFFFFFFF"}, {0x0A0, "A0"}};
    for (const auto& f : formats)
        EXPECT_EQ(std::string(FormatHex(f.value)), f.text);

    const struct
    {
        const char* text;
        DWORD value;
        BOOL valid;
    } parses[] = {
        {"FF", 255, TRUE},
        {"1a", 26, TRUE}, // either case
        {"", 0, TRUE},
        {"123456789", 0x23456789, TRUE}, // the digit above 32 bits is lost
        {"12 34", 0, FALSE},
        {"1G", 0, FALSE},
        {"-1", 0, FALSE},
        {"0x10", 0, FALSE},
    };
    // Refused texts give 0 and FALSE, while the empty text is valid and gives 0.
    for (const auto& p : parses)
    {
        // Starts at neither TRUE nor FALSE, so the check proves ParseHex sets the flag in both
        // outcomes.
        BOOL valid = 2;
        EXPECT_EQ(ParseHex(p.text, &valid), p.value) << p.text;
        EXPECT_EQ(valid, p.valid) << p.text;
    }
}

TEST_F(ScannerCfgTest, WithTheSystemsEmptyListNothingIsShownReadOrWritten)
{
    CScannerCfgDlg dlg;
    // Cleared just before opening, so any command at all, reads at open included, would show in
    // the final check.
    device->ClearRecords();
    Run(dlg, [&](CDialog& d) {
        EXPECT_TRUE(driver.Items(SxhTestDriver::Item(d, IDC_CFG_PARAM)).empty());
        EXPECT_FALSE(driver.IsVisible(Editor(d, IDC_CFG_VALUE)));
        EXPECT_FALSE(driver.IsVisible(Editor(d, IDC_CFG_BYTE0)));
        EXPECT_FALSE(driver.IsVisible(d, IDC_CFG_PLACE));
        // With no parameter to select, Get and Set send nothing and the value line stays empty.
        driver.Click(d, IDC_CFG_GET);
        driver.Click(d, IDC_CFG_SET);
        EXPECT_EQ(driver.GetText(d, IDC_CFG_VALUE_LINE), "");
        // Esc closes the editor; the button with Cancel's id is "&Set".
        driver.PressKey(d.m_hWnd, VK_ESCAPE);
        // A result other than -1 means Esc ended the dialog.
        EXPECT_NE(d.m_nModalResult, -1);
    });
    EXPECT_TRUE(device->Records().empty());
}

TEST_F(ScannerCfgTest, AValueParameterIsShownInHexAndDecimalAndWrittenBigEndian)
{
    // 0x1234 shows as 1234 in hex and 4660 in decimal, and the value line lists its two bytes high
    // first.
    device->Store().SetInt("scale.factory", 0x1234);
    CScannerCfgDlg dlg;
    AddScale(dlg);
    Run(dlg, [&](CDialog& d) {
        HWND value = Editor(d, IDC_CFG_VALUE), array = Editor(d, IDC_CFG_BYTE0);
        EXPECT_TRUE(driver.IsVisible(value));
        EXPECT_FALSE(driver.IsVisible(array));
        EXPECT_TRUE(AtPlaceholder(d, value));
        // Both editors share the placeholder's position, and only one is visible.
        EXPECT_TRUE(AtPlaceholder(d, array));
        EXPECT_EQ(driver.GetText(::GetDlgItem(value, IDC_CFG_VALUE)), "1234");
        EXPECT_EQ(driver.GetText(d, IDC_CFG_VALUE_LINE), "Factory Scale : 12 34 ");
        driver.Click(::GetDlgItem(value, IDC_CFG_DEC));
        EXPECT_EQ(driver.GetText(::GetDlgItem(value, IDC_CFG_VALUE)), "4660");

        // In decimal mode 32769 is 0x8001, which is stored as such and shown as 80 01.
        driver.SetText(::GetDlgItem(value, IDC_CFG_VALUE), "32769");
        driver.Click(d, IDC_CFG_SET);
        EXPECT_EQ(device->Store().GetInt("scale.factory"), 0x8001u);
        EXPECT_EQ(driver.GetText(d, IDC_CFG_VALUE_LINE), "Factory Scale : 80 01 ");

        // Typed text that is no number writes nothing.
        driver.Click(::GetDlgItem(value, IDC_CFG_HEX));
        // Back in hex mode, the same value reads 8001.
        EXPECT_EQ(driver.GetText(::GetDlgItem(value, IDC_CFG_VALUE)), "8001");
        // Write commands are counted, so the refused texts can be shown to send none.
        const DWORD writes = SimCommandCount(*device, 0xFF, 0x44);
        for (const char* bad : {"12 34", "ff0g"})
        {
            const size_t boxes = MessageBoxCount();
            driver.SetText(::GetDlgItem(value, IDC_CFG_VALUE), bad);
            driver.Click(d, IDC_CFG_SET);
            ASSERT_EQ(MessageBoxCount(), boxes + 1) << bad;
            EXPECT_EQ(driver.MessageBoxes().back().text, "Illegal Value");
        }
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0x44), writes);
        EXPECT_EQ(device->Store().GetInt("scale.factory"), 0x8001u);

        // A lower-case entry is taken as hex.
        driver.SetText(::GetDlgItem(value, IDC_CFG_VALUE), "7ffe");
        driver.Click(d, IDC_CFG_SET);
        EXPECT_EQ(device->Store().GetInt("scale.factory"), 0x7FFEu);
    });
}

TEST_F(ScannerCfgTest, AByteParameterFillsOneEditPerByteAndTheSelectionSwapsTheEditors)
{
    // Planted with four bytes, matching the parameter's size of 4.
    device->Store().EditBlob("regist.data", 4) = {0x00, 0x10, 0xFF, 0xF0};
    device->Store().SetInt("scale.factory", 0x8000);
    CScannerCfgDlg dlg;
    AddScale(dlg);
    AddRegist(dlg);
    Run(dlg, [&](CDialog& d) {
        HWND combo = SxhTestDriver::Item(d, IDC_CFG_PARAM);
        // Sorted: "Factory Scale", then "Regist".
        ASSERT_EQ(driver.Items(combo), (std::vector<std::string>{"Factory Scale", "Regist"}));
        HWND value = Editor(d, IDC_CFG_VALUE), array = Editor(d, IDC_CFG_BYTE0);
        // Selecting Regist swaps the byte editor in.
        driver.SelectItem(combo, 1);
        EXPECT_TRUE(driver.IsVisible(array));
        EXPECT_FALSE(driver.IsVisible(value));
        EXPECT_EQ(driver.GetText(d, IDC_CFG_VALUE_LINE), "Regist : 00 10 FF F0 ");
        // Only as many byte edits as the parameter has bytes are filled and enabled: 4 of the 8.
        const char* shown[] = {"00", "10", "FF", "F0", "", "", "", ""};
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(driver.GetText(::GetDlgItem(array, IDC_CFG_BYTE0 + i)), shown[i]) << i;
            EXPECT_EQ(driver.IsEnabled(::GetDlgItem(array, IDC_CFG_BYTE0 + i)), i < 4) << i;
        }
        driver.Click(::GetDlgItem(array, IDC_CFG_DEC));
        EXPECT_EQ(driver.GetText(::GetDlgItem(array, IDC_CFG_BYTE0 + 2)), "255");
        // The byte editor is now decimal, so 32 is written as 0x20.
        driver.SetText(::GetDlgItem(array, IDC_CFG_BYTE0 + 1), "32");
        driver.Click(d, IDC_CFG_SET);
        EXPECT_EQ(Regist(), (std::vector<BYTE>{0x00, 0x20, 0xFF, 0xF0}));

        // "&Get" shows what the unit holds now.
        device->Store().EditBlob("regist.data", 4)[0] = 0x7F;
        driver.Click(d, IDC_CFG_GET);
        // Still in decimal, the re-read 0x7F shows as 127.
        EXPECT_EQ(driver.GetText(::GetDlgItem(array, IDC_CFG_BYTE0)), "127");

        driver.SelectItem(combo, 0);
        EXPECT_TRUE(driver.IsVisible(value));
        EXPECT_FALSE(driver.IsVisible(array));
        // The value editor keeps its own hex mode, so 0x8000 shows as 8000.
        EXPECT_EQ(driver.GetText(::GetDlgItem(value, IDC_CFG_VALUE)), "8000");
    });
}

TEST_F(ScannerCfgTest, ReadAndWriteErrorsAreShownAndTheEditorStaysUsable)
{
    device->Store().SetInt("scale.factory", 0x1111);
    CScannerCfgDlg dlg;
    AddScale(dlg);
    // Fails the read at open once, so the dialog opens with one message box and a value of 0.
    device->FailNext(0xFF, 1, SimSense::Of(4, 0x4400), 0x43);
    size_t boxesAtOpen = 0;
    Run(dlg, [&](CDialog& d) {
        boxesAtOpen = MessageBoxCount();
        HWND value = Editor(d, IDC_CFG_VALUE);
        EXPECT_EQ(driver.GetText(::GetDlgItem(value, IDC_CFG_VALUE)), "0") << "nothing was read";
        // Get reads again with the fault spent.
        driver.Click(d, IDC_CFG_GET);
        EXPECT_EQ(driver.GetText(::GetDlgItem(value, IDC_CFG_VALUE)), "1111");

        // Fails the next write once: one more box, and both the store and the value line stay
        // unchanged.
        device->FailNext(0xFF, 1, SimSense::Of(4, 0x4400), 0x44);
        driver.SetText(::GetDlgItem(value, IDC_CFG_VALUE), "2222");
        driver.Click(d, IDC_CFG_SET);
        EXPECT_EQ(MessageBoxCount(), boxesAtOpen + 1);
        EXPECT_EQ(device->Store().GetInt("scale.factory"), 0x1111u);
        EXPECT_EQ(driver.GetText(d, IDC_CFG_VALUE_LINE), "Factory Scale : 11 11 ") << "not shown again";
        // The same text, set again, goes through once the fault is spent.
        driver.Click(d, IDC_CFG_SET);
        EXPECT_EQ(device->Store().GetInt("scale.factory"), 0x2222u);
    });
    // Exactly one box was up before the step ran, from the failed read. It has no caption, is
    // topmost and carries a text.
    ASSERT_EQ(boxesAtOpen, 1u);
    EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
    EXPECT_TRUE(driver.MessageBoxes()[0].type & MB_TOPMOST);
    EXPECT_NE(driver.MessageBoxes()[0].text, "");
}
