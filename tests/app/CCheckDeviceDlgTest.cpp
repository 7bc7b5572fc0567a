// The device and imprinter check on an open simulated scanner.
#include <cstdlib>
#include <fstream>

#include "AppFixture.h"
#include "CCheckDeviceDlg.h"
#include "CCheckImprinterDlg.h"
#include "DebugLog.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimParamBlocks.h"
#include "SimVendorState.h"
#include "SimVersions.h"
#include "resource.h"

namespace
{
// Copies size bytes from offset as a string; offset + size must stay within block, since nothing
// checks it.
std::string Field(const std::vector<BYTE>& block, size_t offset, size_t size)
{
    return std::string(block.begin() + long(offset), block.begin() + long(offset + size));
}

// Cuts text to size and fills the rest with NULs, e.g. Padded("KEEP", 5) is "KEEP\0".
std::string Padded(const std::string& text, size_t size)
{
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
}

class CheckDeviceTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Writes a key piece file and points SXH_WIRELESS_KEY_PIECE at it before the scanner is
        // opened.
        m_piece = Scratch("wireless.wkey");
        std::ofstream(m_piece) << "12345678\n";
        setenv("SXH_WIRELESS_KEY_PIECE", m_piece.c_str(), 1);
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        char temp[MAX_PATH] = "";
        ::GetTempPathA(sizeof temp, temp);
        // Logging goes to HolmiTool.log in the system temp folder; TearDown sets an empty name and
        // removes the variable so that later tests inherit neither.
        SetLogFile((std::string(temp) + "HolmiTool.log").c_str());
    }
    void TearDown() override
    {
        SetLogFile("");
        unsetenv("SXH_WIRELESS_KEY_PIECE");
    }

    // One rule for every run: the driver keeps its rules for the whole test.
    INT_PTR Run(std::function<void(CDialog&)> step)
    {
        // The driver keeps its rules for the whole test, so the handler is registered once and
        // calls whatever m_step holds when the dialog opens.
        m_step = std::move(step);
        if (!m_ruled)
            driver.OnModal(IDD_CHECK_DEVICE, [this](CDialog& dlg) { m_step(dlg); });
        m_ruled = true;
        CCheckDeviceDlg dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_CHECK_DEVICE);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }
    // The MAC goes to bytes 16 to 21 of the device block (at most six bytes), the country to its
    // start, and the SSID to offset 8208 of the upper network half.
    void SetWireless(const std::string& mac, const std::string& country, const std::string& ssid)
    {
        std::vector<BYTE> block(kSimDeviceBlockSize);
        for (size_t i = 0; i < 6 && i < mac.size(); ++i)
            block[16 + i] = BYTE(mac[i]);
        std::copy(country.begin(), country.end(), block.begin());
        SimSetDeviceBlock(*device, block);
        std::vector<BYTE> upper(kSimNetworkHalfSize);
        std::copy(ssid.begin(), ssid.end(), upper.begin() + 8208);
        SimSetNetworkMemory(*device, true, upper);
    }
    void SetSerial(const std::string& serial)
    {
        // The serial occupies bytes 108 to 123 of the 128-byte service page and is cleared first;
        // nothing limits its length, so callers keep it to 16 characters or fewer.
        std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
        std::fill(page.begin() + 108, page.begin() + 124, 0);
        std::copy(serial.begin(), serial.end(), page.begin() + 108);
    }
    // Counts the 0x2A commands of both types, 0xB1 and 0xB0, together.
    DWORD WirelessWrites() { return SimCommandCount(*device, 0x2A, 0xB1) + SimCommandCount(*device, 0x2A, 0xB0); }

    std::string m_piece;
    std::function<void(CDialog&)> m_step;
    bool m_ruled = false;
};

TEST_F(CheckDeviceTest, ShowsPartsSerialAndWirelessIdentityOfTheScanner)
{
    SimSetDeviceVersions(*device, {{"MAIN", "1.20"}, {"BOOT", "0.90"}});
    SimSetModuleVersions(*device, {{"WLAN MODULE", "1.0.3"}});
    SetSerial("SN0001");
    // The explicit length is needed because the MAC literal starts with a NUL byte.
    SetWireless(std::string("\x00\x1A\x2B\xC3\xD4\xFF", 6), "JP", "SCANNER-000123");
    Run(
        [&](CDialog& dlg)
        {
            const HWND list = driver.Item(dlg, IDC_CD_LIST);
            EXPECT_EQ(driver.Items(list), (std::vector<std::string>{"MAIN", "BOOT", "WLAN MODULE"}));
            EXPECT_EQ(driver.ItemText(list, 0, 1), "1.20");
            EXPECT_EQ(driver.ItemText(list, 2, 1), "1.0.3");
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_SERIAL), "SN0001");
            // Each MAC byte is shown as two upper-case hex digits followed by a space, the last
            // one included.
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_MAC), "00 1A 2B C3 D4 FF ");
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_COUNTRY), "JP");
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_SSID), "SCANNER-000123");
            for (int id : {IDC_CD_IMPRINTER_CHECK, IDC_CD_IMPRINTER_FLUSH, IDC_CD_CARTRIDGE})
                EXPECT_FALSE(driver.IsVisible(dlg, id)) << id;
            driver.Click(dlg, IDC_CD_CLOSE);
        });
    // The log holds each name and version as its own line ending in CRLF.
    EXPECT_NE(LogText().find("DeviceName = BOOT\r\n"), std::string::npos);
    EXPECT_NE(LogText().find("ModuleName = WLAN MODULE\r\n"), std::string::npos);
    EXPECT_NE(LogText().find("Version = 0.90\r\n"), std::string::npos);
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(CheckDeviceTest, TheDeviceListStopsAtAHundredEntries)
{
    std::vector<SimVersionEntry> many;
    // 101 device entries: only the first hundred are listed (DEV0 to DEV99), and the module row
    // follows at index 100.
    for (int i = 0; i < 101; ++i)
        many.push_back({"DEV" + std::to_string(i), "1.00"});
    SimSetDeviceVersions(*device, many);
    SimSetModuleVersions(*device, {{"WLAN MODULE", "1.0.3"}});
    Run(
        [&](CDialog& dlg)
        {
            const std::vector<std::string> rows = driver.Items(driver.Item(dlg, IDC_CD_LIST));
            ASSERT_EQ(rows.size(), 101u);
            EXPECT_EQ(rows[99], "DEV99");
            EXPECT_EQ(rows[100], "WLAN MODULE");
            driver.Click(dlg, IDC_CD_CLOSE);
        });
}

TEST_F(CheckDeviceTest, UnreadableBlocksLeaveTheFieldsEmptyWithoutAMessage)
{
    // Both block types fail whenever they are read with 0x28.
    for (int type : {0xB1, 0xB0})
    {
        SimFaultRule rule;
        rule.opcode = 0x28;
        rule.byte2 = type;
        rule.times = kSimFaultForever;
        SimAddFault(*device, rule);
    }
    device->FailNext(0x28, 100, SimSense::Of(4, 0x4400), 0x84 /* never matches the page */);
    Run(
        [&](CDialog& dlg)
        {
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_MAC), "");
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_SSID), "");
            // -1 means no country is selected.
            EXPECT_EQ(driver.GetCurSel(driver.Item(dlg, IDC_CD_COUNTRY)), -1);
            driver.Click(dlg, IDC_CD_CLOSE);
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(CheckDeviceTest, SetWritesTheSerialNumberCutToFifteenCharacters)
{
    SetSerial("OLDSERIAL0000000");
    Run(
        [&](CDialog& dlg)
        {
            // Twenty characters are typed; only the first fifteen, "ABCDEFGHIJKLMNO", are written,
            // followed by a NUL in the sixteenth byte.
            driver.SetText(dlg, IDC_CD_SERIAL, "ABCDEFGHIJKLMNOPQRST");
            driver.Click(dlg, IDC_CD_SET_SERIAL);
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_SERIAL), "ABCDEFGHIJKLMNO") << "shown again from the scanner";
            driver.Click(dlg, IDC_CD_CLOSE);
        });
    EXPECT_EQ(Field(ServicePage(), 108, 16), Padded("ABCDEFGHIJKLMNO", 16));
    EXPECT_EQ(WirelessWrites(), 0u);
}

TEST_F(CheckDeviceTest, EnterInTheSerialNumberEditNeitherClosesNorWrites)
{
    struct
    {
        int focus;
        INT_PTR result;
    } const cases[] = {{IDC_CD_SERIAL, IDCANCEL}, {IDC_CD_MAC, IDOK}};
    for (const auto& c : cases)
    {
        // Reset for each case, so both cases check against "KEEP".
        SetSerial("KEEP");
        const INT_PTR result = Run(
            [&](CDialog& dlg)
            {
                driver.SetText(dlg, IDC_CD_SERIAL, "TYPED");
                driver.PressKey(driver.Item(dlg, c.focus), VK_RETURN);
                const HWND h = dlg.m_hWnd;
                // The handle is captured by value and checked first, so Close is clicked only
                // while the dialog is still shown.
                driver.After(50,
                             [&, h]
                             {
                                 if (::IsWindow(h) && ::IsWindowVisible(h))
                                     driver.Click(dlg, IDC_CD_CLOSE);
                             });
            });
        EXPECT_EQ(result, c.result) << c.focus;
        EXPECT_EQ(Field(ServicePage(), 108, 5), Padded("KEEP", 5)) << c.focus;
    }
}

TEST_F(CheckDeviceTest, WirelessSetWritesTheIdentityIntoTheBlockAndBothHalves)
{
    SetWireless(std::string(6, '\0'), "US", "");
    // The lower half is filled with 0x5A, so any byte the write touches there can be seen.
    std::vector<BYTE> lowerBefore(kSimNetworkHalfSize, 0x5A);
    SimSetNetworkMemory(*device, false, lowerBefore);
    const std::string serial = "SERIAL-0123456789-XY"; // 20 characters
    const std::string ssid = "SXH480-SCAN-000123";     // 18 characters
    Run(
        [&](CDialog& dlg)
        {
            driver.SetText(dlg, IDC_CD_SERIAL, serial);
            // Lower-case hex digits are accepted and shown back in upper case.
            driver.SetText(dlg, IDC_CD_MAC, "00 1a 2B c3 D4 ff");
            driver.SelectItem(dlg, IDC_CD_COUNTRY, 2);
            driver.SetText(dlg, IDC_CD_SSID, ssid);
            driver.Click(dlg, IDC_CD_SET_WIRELESS);
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_MAC), "00 1A 2B C3 D4 FF ");
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_COUNTRY), "GB");
            EXPECT_EQ(driver.GetText(dlg, IDC_CD_SSID), ssid);
            driver.Click(dlg, IDC_CD_CLOSE);
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
    // The 20-character serial is cut to 15, and a NUL fills the 16th byte.
    EXPECT_EQ(Field(ServicePage(), 108, 16), Padded(serial, 15) + '\0');
    const std::vector<BYTE> block = SimDeviceBlock(*device);
    EXPECT_EQ(Field(block, 0, 2), "GB");
    EXPECT_EQ(Field(block, 16, 6), std::string("\x00\x1A\x2B\xC3\xD4\xFF", 6));
    // The block keeps the full serial at offset 416, padded with NULs to 32 bytes.
    EXPECT_EQ(Field(block, 416, 32), Padded(serial, 32));
    // The 18-character SSID fills the 16-byte field at 448 with its first 16 characters and no
    // terminator.
    EXPECT_EQ(Field(block, 448, 16), ssid.substr(0, 16)) << "a full field carries no NUL";
    for (bool upper : {true, false})
    {
        const std::vector<BYTE> half = SimNetworkMemory(*device, upper);
        // Both halves get the SSID at 8208, padded to 32 bytes, and the key field at 8384, padded
        // to 64 bytes.
        EXPECT_EQ(Field(half, 8208, 32), Padded(ssid, 32)) << upper;
        EXPECT_EQ(Field(half, 8384, 64), Padded("12345801", 64)) << upper;
        // Byte 8207 sits just before the SSID: it stays 0 in the upper half (as SetWireless left
        // it) and 0x5A in the lower half.
        EXPECT_EQ(half[8207], upper ? 0 : 0x5A) << "the rest of the half stays as it was";
    }
    EXPECT_EQ(LogText().find("12345801"), std::string::npos) << "the key is never logged";
}

TEST_F(CheckDeviceTest, ARefusedMacOrSsidWritesNothingOfTheWirelessIdentity)
{
    struct
    {
        const char* mac;
        const char* ssid;
        const char* message;
    } const cases[] = {
        {"00 1A 2B C3 D4 F", "SCANNER-000123", "Invalid MAC address"},
        {"00 1A 2B C3 D4 FG", "SCANNER-000123", "Invalid MAC address"},
        {"00 1A 2B C3 D4 FF 00", "SCANNER-000123", "Invalid MAC address"},
        {"00 1A 2B C3 D4 FF", "SCANNER-00012X", "Invalid SSID"},
    };
    for (const auto& c : cases)
    {
        SetWireless(std::string("\x01\x02\x03\x04\x05\x06", 6), "US", "OLD-SSID-999999");
        // Counts are reset for each case, so WirelessWrites sees only this run's commands.
        SimResetCommandCounts(*device);
        const size_t boxes = driver.MessageBoxes().size();
        Run(
            [&](CDialog& dlg)
            {
                driver.SetText(dlg, IDC_CD_SERIAL, "NEWSERIAL");
                driver.SetText(dlg, IDC_CD_MAC, c.mac);
                driver.SetText(dlg, IDC_CD_SSID, c.ssid);
                driver.Click(dlg, IDC_CD_SET_WIRELESS);
                // After a refusal the field is read back from the scanner, so the old SSID
                // reappears.
                EXPECT_EQ(driver.GetText(dlg, IDC_CD_SSID), "OLD-SSID-999999") << "shown again from the scanner";
                driver.Click(dlg, IDC_CD_CLOSE);
            });
        ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1) << c.mac << " " << c.ssid;
        EXPECT_EQ(driver.MessageBoxes().back().text, c.message) << c.mac << " " << c.ssid;
        EXPECT_EQ(driver.MessageBoxes().back().caption, "");
        EXPECT_TRUE(driver.MessageBoxes().back().type & MB_TOPMOST);
        EXPECT_EQ(WirelessWrites(), 0u) << c.mac << " " << c.ssid;
        // The serial is written before the MAC and SSID are checked, so it is stored even when
        // they are refused.
        EXPECT_EQ(Field(ServicePage(), 108, 10), Padded("NEWSERIAL", 10)) << "the serial number is written first";
    }
}

TEST_F(CheckDeviceTest, AFailedWriteIsShownAndWhatWasWrittenStays)
{
    SetWireless(std::string(6, '\0'), "US", "");
    SimFaultRule rule;
    // Every 0x2A write of type 0xB0 fails.
    rule.opcode = 0x2A;
    rule.byte2 = 0xB0;
    rule.times = kSimFaultForever;
    SimAddFault(*device, rule);
    const INT_PTR result = Run(
        [&](CDialog& dlg)
        {
            // A MAC written without spaces is accepted, since its bytes do reach the block.
            driver.SetText(dlg, IDC_CD_MAC, "0A0B0C0D0E0F");
            driver.SetText(dlg, IDC_CD_SSID, "SCANNER-000123");
            driver.Click(dlg, IDC_CD_SET_WIRELESS);
            EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd)) << "the dialog stays open";
            driver.Click(dlg, IDC_CD_CLOSE);
        });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_FALSE(driver.MessageBoxes()[0].text.empty());
    // Only one 0xB0 write is attempted; the block written before it keeps the new MAC.
    EXPECT_EQ(SimCommandCount(*device, 0x2A, 0xB0), 1u) << "the first failed half ends the passes";
    EXPECT_EQ(Field(SimDeviceBlock(*device), 16, 6), "\x0A\x0B\x0C\x0D\x0E\x0F");
}

TEST_F(CheckDeviceTest, TheHiddenImprinterButtonsDriveTheImprinter)
{
    Run(
        [&](CDialog& dlg)
        {
            // The handler for the imprinter dialog is registered from inside this step, before the
            // button that opens it is sent.
            driver.OnModal(IDD_CHECK_IMPRINTER, [&](CDialog& inner) { driver.Click(inner, IDC_CI_CLOSE); });
            // The buttons are hidden, so they are reached with WM_COMMAND instead of a click.
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CD_IMPRINTER_FLUSH, BN_CLICKED), 0);
            EXPECT_EQ(SimVendorOf(*device).lastImprinterFlush, 1);
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CD_IMPRINTER_CHECK, BN_CLICKED), 0);
            EXPECT_EQ(driver.OpenedDialogs().back(), UINT(IDD_CHECK_IMPRINTER));
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CD_CARTRIDGE, BN_CLICKED), 0);
            ASSERT_EQ(driver.MessageBoxes().size(), 1u) << "no sheet to move the cartridge over";
            EXPECT_EQ(driver.MessageBoxes()[0].text, "No page was found in the feeder.");
            SimPaperOf(*device).AddSheets(SimSheet::White());
            // Records are cleared so that only the commands of the next click are searched.
            device->ClearRecords();
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CD_CARTRIDGE, BN_CLICKED), 0);
            bool positioned = false;
            for (const SimRecord& r : device->Records())
                positioned |= r.cdb[0] == 0x31 && (r.cdb[1] & 7) == 1;
            EXPECT_TRUE(positioned) << "OBJECT POSITION with type 1";
            driver.Click(dlg, IDC_CD_CLOSE);
        });
    // The only message box in the whole run is the one for the missing sheet.
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
}

class CheckImprinterTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
    }
    // Byte 3 holds 0x20 when there is no head and byte 2 holds 0x80 when power is off; both are 0
    // otherwise. imprinterStatus must hold at least four bytes.
    void SetStatus(bool head, bool power)
    {
        std::vector<BYTE>& s = SimVendorOf(*device).imprinterStatus;
        s[3] = head ? 0x00 : 0x20;
        s[2] = power ? 0x00 : 0x80;
    }
    void Run(std::function<void(CDialog&)> step)
    {
        driver.OnModal(IDD_CHECK_IMPRINTER, step);
        CCheckImprinterDlg dlg;
        LocDoModal(dlg, IDD_CHECK_IMPRINTER);
        EXPECT_TRUE(driver.Failures().empty());
    }
    bool WaitText(CDialog& dlg, int id, const std::string& text)
    {
        return driver.PumpUntil([&] { return driver.GetText(dlg, id) == text; }, 5000);
    }
    // Reads the bitmap the static control shows, through STM_GETIMAGE.
    HBITMAP Lamp(CDialog& dlg, int id) { return HBITMAP(::SendMessageA(driver.Item(dlg, id), STM_GETIMAGE, IMAGE_BITMAP, 0)); }
};

TEST_F(CheckImprinterTest, FollowsTheHeadAndPowerSignals)
{
    SetStatus(true, false);
    Run(
        [&](CDialog& dlg)
        {
            EXPECT_EQ(driver.GetText(dlg, IDC_CI_HEAD), "Detected");
            EXPECT_EQ(driver.GetText(dlg, IDC_CI_16V), "OFF");
            EXPECT_EQ(driver.GetText(dlg, IDC_CI_VERSION), "");
            // The head lamp is lit and the 16V lamp is not, so the two bitmaps must differ.
            const HBITMAP on = Lamp(dlg, IDC_CI_HEAD_LAMP), off = Lamp(dlg, IDC_CI_16V_LAMP);
            EXPECT_NE(on, HBITMAP(NULL));
            EXPECT_NE(off, HBITMAP(NULL));
            EXPECT_NE(on, off);
            SetStatus(false, true);
            EXPECT_TRUE(WaitText(dlg, IDC_CI_HEAD, "Not Detected"));
            EXPECT_TRUE(WaitText(dlg, IDC_CI_16V, "ON"));
            EXPECT_TRUE(driver.PumpUntil([&] { return Lamp(dlg, IDC_CI_HEAD_LAMP) != on; }, 5000));

            // An unreadable status leaves the display as it was.
            SimFaultRule rule;
            // Every 0xFF command with 0xD6 in byte 2 now fails.
            rule.opcode = 0xFF;
            rule.byte2 = 0xD6;
            rule.times = kSimFaultForever;
            const int id = SimAddFault(*device, rule);
            SetStatus(true, false);
            // Three failed polls pass while the status has changed back, and the display must
            // still show the last values read.
            EXPECT_TRUE(driver.PumpUntil([&] { return SimFaultHits(*device, id) >= 3; }, 5000));
            EXPECT_EQ(driver.GetText(dlg, IDC_CI_HEAD), "Not Detected");
            EXPECT_EQ(driver.GetText(dlg, IDC_CI_16V), "ON");

            driver.Click(dlg, IDC_CI_DISCHARGE);
            // Discharge sends 0x0F as the flush value, while the flush button of the check dialog
            // sends 1.
            EXPECT_EQ(SimVendorOf(*device).lastImprinterFlush, 0x0F);
            driver.Click(dlg, IDC_CI_CLOSE);
        });
    EXPECT_TRUE(driver.MessageBoxes().empty());
}
} // namespace
