// The wireless settings dialog on the simulated unit: the checks every user sees, the admin's
// parameter list, the command files written with the values, and no key left in the clear.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CNetworkParamDlg.h"
#include "DebugLog.h"
#include "FactoryFixture.h"
#include "LocDialog.h"
#include "ProgramUtil.h"
#include "SimParamBlocks.h"
#include "SimWireless.h"
#include "Windows.h"
#include "resource.h"

namespace
{
// Drives the network parameter dialog through a test driver against a simulated scanner and checks
// what it shows, what it sends and what it leaves on disk. The fixture's Run hooks the dialog's
// modal start, runs a test step inside it and closes the dialog if the step leaves it open, so
// each step's checks finish before LocDoModal returns. Sent commands are read back from the
// device's record list through Writes, and message boxes through the driver. The two command-file
// templates hold placeholders that the dialog fills with field values, and the save tests compare
// the sent bytes against that placeholder order.
const char kDeviceFile[] = "cdb 2A 00 B1 00 00 80 00 00 98 00 ; device parameters\n"
                           "par serial\n"
                           "{{{SERIAL_NUMBER}}}\n"
                           "{{{MAC_ADDRESS}}}\n"
                           "{{{REGULATORY_DOMAIN}}}\n"
                           "{{{AP_SSID}}}\n"
                           "{{{AP_SECURITY_KEY}}}\n"
                           "{{{PRODUCT_DESCRIPTOR}}}\n"
                           "\n";
// In the station template each placeholder becomes one field of the sent data; the save test
// expects 32 bytes of SSID, 64 of key, then one byte each for the last two, 03 and 01.
const char kStationFile[] = "cdb 2A 00 B1 00 00 01 00 00 62 00\n"
                            "{{{ST_SSID}}}\n"
                            "{{{ST_SECURITY_KEY}}}\n"
                            "{{{ST_NETWORK_AUTH}}}\n"
                            "{{{ST_WPA_ENCRYPT}}}\n";

// Writes and Boxes see everything recorded since the device was made or its records were last
// cleared, so tests clear records just before the action whose writes they check.
class NetworkParamTest : public FactoryTest
{
protected:
    void SetUp() override
    {
        SetIni("Wireless", "Version", "1.0.3");
        // The save test's expected keys, 12469134 for SSID digits 123456 and 12345679 for 000001,
        // both equal this piece plus those six digits.
        WriteKeyPiece("12345678");
    }
    // The admin part with the module's LEDs stuck, so the dialog waits for the test.
    void OpenAsAdmin()
    {
        // Level 6 opens the admin part; the stuck LEDs keep a check failing, so the dialog stays
        // open until Run closes it.
        app->m_nUserLevel = 6;
        OpenScanner();
        SimWirelessOf(*device).ledStuck = true;
    }
    INT_PTR Run(std::function<void(CDialog&)> step)
    {
        // Registered before LocDoModal so the hook is in place when the dialog with this template
        // becomes modal.
        driver.OnModal(IDD_NETWORK_PARAM, [step, this](CDialog& d) {
            step(d);
            // A modal result still at -1 means the dialog did not end itself; closing it here lets
            // LocDoModal return instead of waiting forever.
            if (d.m_nModalResult == -1)
                driver.Close(d.m_hWnd);
        });
        CNetworkParamDlg dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_NETWORK_PARAM);
        // The streamed message is evaluated only when the expectation fails, so front() is called
        // only on a non-empty list.
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
        return result;
    }
    // Keeps records whose first command byte is 0x2A and whose third is type; the size check keeps
    // short commands from being indexed past their end.
    std::vector<SimRecord> Writes(BYTE type)
    {
        std::vector<SimRecord> out;
        for (const SimRecord& r : device->Records())
            if (r.cdb.size() > 2 && r.cdb[0] == 0x2A && r.cdb[2] == type)
                out.push_back(r);
        return out;
    }
    // Texts of every box the driver has seen, oldest first, so back() is the latest.
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> out;
        for (const auto& b : driver.MessageBoxes())
            out.push_back(b.text);
        return out;
    }
    // Fills the four fields whose values feed the device template's first placeholders; serial and
    // region are fixed, so callers vary only MAC and SSID.
    void FillDevice(CDialog& d, const char* mac, const char* ssid)
    {
        driver.SetText(d, IDC_SERIAL_NUMBER_EDIT, "QK000001");
        driver.SetText(d, IDC_MAC_EDIT, mac);
        driver.SetText(d, IDC_REGION_EDIT, "US");
        driver.SetText(d, IDC_AP_SSID_EDIT, ssid);
    }
};
} // namespace

// Without the admin level the dialog is expected to end by itself with IDOK once its checks pass,
// with the list and save button hidden.
TEST_F(NetworkParamTest, EveryUserSeesTheChecksAndTheDialogEndsWhenTheyPass)
{
    device->Store().SetInt("vpd.wireless", 1);
    OpenScanner();
    CNetworkParamDlg dlg;
    driver.OnModal(IDD_NETWORK_PARAM, [&](CDialog& d) {
        EXPECT_EQ(driver.GetText(d, IDC_WIFI_VERSION), "1.0.3") << "taken from the module's second half";
        EXPECT_TRUE(driver.IsVisible(d, IDC_VERSION_DONE));
        EXPECT_FALSE(driver.IsVisible(d, IDC_PARAM_LIST));
        EXPECT_FALSE(driver.IsVisible(d, IDC_SAVE_DEVICE));
        // Equal widths of the client area and the left part's window mean the dialog was narrowed
        // to that part.
        CRect part, client;
        ::GetWindowRect(SxhTestDriver::Item(d, IDC_LEFT_PART), &part);
        d.GetClientRect(&client);
        EXPECT_EQ(client.Width(), part.Width()) << "only the left part shows";
    });
    EXPECT_EQ(LocDoModal(dlg, IDD_NETWORK_PARAM), IDOK);
    EXPECT_GE(SimWirelessOf(*device).powerTriggers, 2);
    EXPECT_TRUE(driver.Failures().empty());
}

// Each row builds a fresh device with one fault and expects the dialog not to end with IDOK; only
// the version mismatch reports a box, the other faults show none.
TEST_F(NetworkParamTest, AFailingCheckKeepsTheDialogOpen)
{
    struct Row
    {
        const char* name;
        std::function<void(SimDevice&)> fault;
        const char* iniVersion;
        INT_PTR result;
        const char* box;
    } rows[] = {
        {"version mismatch", [](SimDevice&) {}, "1.0.4", IDCANCEL, "Invalid version number."},
        {"power exactly at the rate", [](SimDevice& d) { SimSetWirelessPower(d, 50, 100); }, "1.0.3", IDCANCEL,
         nullptr},
        // B x 50 wraps to 4 in 32 bits, which would let 100 pass.
        {"power past 32 bits of B x rate", [](SimDevice& d) { SimSetWirelessPower(d, 100, 85899346); }, "1.0.3",
         IDCANCEL, nullptr},
        {"an LED stuck", [](SimDevice& d) { SimWirelessOf(d).ledStuck = true; }, "1.0.3", IDCANCEL, nullptr},
    };
    // The admin has a Cancel button to leave by; below that only OK is enabled.
    app->m_nUserLevel = 6;
    // Each pass replaces the device and resets the simulation so the previous row's fault is gone,
    // and closes the scanner at the end so the next OpenScanner starts afresh.
    for (const Row& r : rows)
    {
        device = std::make_shared<SimDevice>();
        sim.reset();
        device->Store().SetInt("vpd.wireless", 1);
        OpenScanner();
        // The fault goes onto the device just opened, and the row's own ini version is written
        // before the dialog compares it.
        r.fault(*device);
        SetIni("Wireless", "Version", r.iniVersion);
        // Boxes from earlier rows are counted so only this row's box is checked.
        const size_t boxes = driver.MessageBoxes().size();
        // The step waits at most 300 on the scaled clock; a dialog still open then is closed by
        // Run, and each row expects that IDCANCEL.
        const INT_PTR result = Run([&](CDialog& d) {
            // Many rounds of the tests go by on the scaled clock.
            driver.PumpUntil([&] { return d.m_nModalResult != -1; }, 300);
        });
        EXPECT_EQ(result, r.result) << r.name;
        if (r.box)
        {
            ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1) << r.name;
            EXPECT_EQ(driver.MessageBoxes().back().text, r.box) << r.name;
        }
        else
        {
            EXPECT_EQ(driver.MessageBoxes().size(), boxes) << r.name;
        }
        app->m_Scanner.CloseDevice();
    }
}

TEST_F(NetworkParamTest, TheLedButtonBlinksOneByteAtATimeAndAgainGoesBackToAlternating)
{
    device->Store().SetInt("vpd.wireless", 1);
    OpenAsAdmin();
    // Collects the data of each LED write, recognised by a 10-byte command with these bytes; each
    // data block is an 8-byte pattern.
    const auto patterns = [&] {
        std::vector<std::vector<BYTE>> out;
        for (const SimRecord& r : device->Records())
            if (r.cdb.size() == 10 && r.cdb[0] == 0xFF && r.cdb[2] == 0xA1 && r.cdb[5] == 0x01)
                out.push_back(r.dataOut);
        return out;
    };
    // The mode is shared by every opening: start from the alternating one.
    CNetworkParamDlg::s_nLedMode = 0;
    std::vector<std::vector<BYTE>> seen;
    size_t single = 0, reset = 0;
    Run([&](CDialog& d) {
        // Waits for the first pattern and counts the alternating ones seen before the press.
        ASSERT_TRUE(driver.PumpUntil([&] { return !patterns().empty(); }, 3000));
        single = patterns().size();
        ASSERT_TRUE(driver.Click(d, IDC_LED_MODE));
        // Nine or more new patterns cover all eight positions of the order plus one, so the step
        // from position 7 back to 0 is checked too.
        ASSERT_TRUE(driver.PumpUntil([&] { return patterns().size() >= single + 9; }, 5000));
        reset = patterns().size();
        ASSERT_TRUE(driver.Click(d, IDC_LED_MODE));
        ASSERT_TRUE(driver.PumpUntil([&] { return patterns().size() >= reset + 3; }, 5000));
        seen = patterns();
    });
    // An ASSERT inside the lambda only leaves the lambda, so this guards the indexing below when a
    // wait timed out.
    ASSERT_GE(seen.size(), reset + 3);
    const std::vector<BYTE> even = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    const std::vector<BYTE> odd = {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    for (size_t i = 0; i < single; i++)
        EXPECT_TRUE(seen[i] == even || seen[i] == odd) << i;

    // One byte at a time, in the order 2, 0, 6, 4, 3, 1, 7, 5 from wherever the tick stands.
    const std::vector<int> order = {2, 0, 6, 4, 3, 1, 7, 5};
    int at = -1;
    // The first single-byte pattern may start anywhere in the order, and each later one must be
    // the next position modulo 8: byte 6 is position 2, so the next must light byte 4 at position
    // 3.
    for (size_t i = single; i < reset; i++)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(seen[i].size(), 8u);
        ASSERT_EQ(std::count(seen[i].begin(), seen[i].end(), 0xFF), 1);
        ASSERT_EQ(std::count(seen[i].begin(), seen[i].end(), 0), 7);
        const int byte = int(std::find(seen[i].begin(), seen[i].end(), 0xFF) - seen[i].begin());
        const int position = int(std::find(order.begin(), order.end(), byte) - order.begin());
        if (at >= 0)
        {
            EXPECT_EQ(position, (at + 1) % 8);
        }
        at = position;
    }
    // A second press: one tick with every LED off, then the alternating pattern again.
    EXPECT_EQ(seen[reset], std::vector<BYTE>(8, 0));
    EXPECT_TRUE(seen[reset + 1] == even || seen[reset + 1] == odd);
    // Two successive alternating patterns must differ, so the pattern flips between even and odd
    // on each tick.
    EXPECT_NE(seen[reset + 1], seen[reset + 2]);
    EXPECT_TRUE(seen[reset + 2] == even || seen[reset + 2] == odd);
    // The mode is back at 0, so the next opening starts alternating.
    EXPECT_EQ(CNetworkParamDlg::s_nLedMode, 0);
}

TEST_F(NetworkParamTest, TheAdminListShowsBothBlocksWithKeysMasked)
{
    // Serial at 416 and MAC at 16 of the 2048-byte device block, the offsets the layout test gives
    // Serial Number and MAC Address.
    std::vector<BYTE> block(2048);
    std::memcpy(block.data() + 416, "QK123456", 8);
    const BYTE mac[6] = {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0xDD};
    std::memcpy(block.data() + 16, mac, 6);
    SimSetDeviceBlock(*device, block);
    // The wireless block starts 8192 bytes into the 32768-byte upper memory; SSID, AP passphrase
    // and station key go at 16, 192 and 640 inside it.
    std::vector<BYTE> upper(32768);
    std::memcpy(upper.data() + 8192 + 16, "SXH480-000042", 13);
    std::memcpy(upper.data() + 8192 + 192, "BlockPassphrase1", 16);
    std::memcpy(upper.data() + 8192 + 640, "StationKeyInBlock", 17);
    SimSetNetworkMemory(*device, true, upper);
    OpenAsAdmin();

    Run([&](CDialog& d) {
        const HWND list = SxhTestDriver::Item(d, IDC_PARAM_LIST);
        EXPECT_TRUE(driver.IsVisible(list));
        // 85 rows are the 9 device items followed by the 76 wireless items, so heading AP0 is row
        // 9 and its channel row 10.
        ASSERT_EQ(driver.Items(list).size(), 85u);
        EXPECT_EQ(driver.ItemText(list, 1, 1), "0011AABBCCDD");
        EXPECT_EQ(driver.ItemText(list, 7, 1), "QK123456");
        EXPECT_EQ(driver.ItemText(list, 9, 0), "AP0") << "the wireless block follows the device block";
        EXPECT_EQ(driver.ItemText(list, 10, 2), "(1-13ch)");
        // A row is masked exactly when its name is a key name: WPA passphrases, WEP keys but not
        // WEP key indexes, and the station security key; every other row must not show the mask.
        for (int row = 0; row < 85; row++)
        {
            const std::string name = driver.ItemText(list, row, 0);
            const bool key = name.rfind("WL_WPA_PSK_", 0) == 0 ||
                             (name.rfind("WL_WEP_KEY", 0) == 0 && name.rfind("WL_WEP_KEY_ID", 0) != 0) ||
                             name == "SECURITY KEY~ST0";
            EXPECT_EQ(driver.ItemText(list, row, 1) == "********", key) << name;
        }
        EXPECT_EQ(driver.GetText(d, IDC_SERIAL_NUMBER_EDIT), "QK123456");
        EXPECT_EQ(driver.GetText(d, IDC_AP_SSID_EDIT), "SXH480-000042");
        EXPECT_TRUE(::GetWindowLongA(SxhTestDriver::Item(d, IDC_ST_KEY_EDIT), GWL_STYLE) & ES_PASSWORD);
        EXPECT_FALSE(driver.IsVisible(d, IDC_LED1_DONE)) << "done marks wait for their checks";

        // The value dialog shows the row as listed and changes nothing.
        int shown = 0;
        // Pressing Set with a new value on a masked row must leave the value dialog open and send
        // nothing; Cancel then closes it.
        driver.OnModal(IDD_INPUT_VALUE, [&](CDialog& v) {
            shown++;
            EXPECT_EQ(driver.GetText(v, IDC_PARAM_NAME), "WL_WPA_PSK_AP0");
            EXPECT_EQ(driver.GetText(v, IDC_PARAM_VALUE), "********");
            driver.SetText(v, IDC_PARAM_VALUE, "changed");
            driver.Click(v, IDC_PARAM_SET);
            EXPECT_TRUE(::IsWindow(v.m_hWnd));
            driver.Click(v, IDCANCEL);
        });
        // The row is found by name, so a layout change fails here rather than opening another row.
        int pskRow = -1;
        for (int row = 0; row < 85; row++)
            if (driver.ItemText(list, row, 0) == "WL_WPA_PSK_AP0")
                pskRow = row;
        // Cleared so Writes sees only what the value dialog did.
        device->ClearRecords();
        driver.DoubleClickItem(list, pskRow);
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(Writes(0xB1).empty());
        EXPECT_EQ(driver.ItemText(list, pskRow, 1), "********");
    });
}

TEST_F(NetworkParamTest, SaveWritesTheCommandFilesWithTheValuesInNameOrder)
{
    OpenAsAdmin();
    WriteCommandFile("send_net1.usb", kDeviceFile);
    Run([&](CDialog& d) {
        // The MAC is typed in mixed case and must be sent as six raw bytes.
        FillDevice(d, "0011aaBBccDD", "SXH480-123456");
        driver.Click(d, IDC_SAVE_DEVICE);
        EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().back());
        const std::vector<SimRecord> w = Writes(0xB1);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(HexBytes(w[0].cdb), "2A 00 B1 00 00 80 00 00 98 00 ");
        // The data is the placeholder values back to back: serial 32 bytes, MAC 6, region 2, SSID
        // 32, key 64 and product descriptor 16, which is the SSID's first 16 characters.
        EXPECT_EQ(HexBytes(w[0].dataOut), HexText("QK000001", 32) + "00 11 AA BB CC DD " + HexText("US", 2) +
                                              HexText("SXH480-123456", 32) + HexText("12469134", 64) +
                                              HexText("SXH480-123456", 16))
            << "the key derived from the SSID's digits";

        // Both sets of templates, the station file after the device file.
        WriteCommandFile("send_net2.usb", kStationFile);
        // A 46-character SSID ending in six digits: the data must cut it to 32 bytes and take the
        // key from the trailing digits.
        driver.SetText(d, IDC_AP_SSID_EDIT, std::string(40, 'A') + "000001");
        driver.SetText(d, IDC_ST_SSID_EDIT, "office");
        driver.SetText(d, IDC_ST_KEY_EDIT, "StationSecret99");
        device->ClearRecords();
        driver.Click(d, IDC_SAVE_ST);
        EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes().back());
        const std::vector<SimRecord> both = Writes(0xB1);
        ASSERT_EQ(both.size(), 2u);
        const std::string ssid(40, 'A');
        // HexBytes writes three characters per byte, so after serial, MAC and region the SSID
        // starts at character 3 x 40, the key at 3 x 72 and the descriptor at 3 x 136.
        const std::string sent = HexBytes(both[0].dataOut);
        EXPECT_EQ(sent.substr(3 * 40, 3 * 32), HexText(ssid.substr(0, 32), 32)) << "an SSID of 46 characters";
        EXPECT_EQ(sent.substr(3 * 72, 3 * 64), HexText("12345679", 64)) << "the key of its last six digits";
        EXPECT_EQ(sent.substr(3 * 136), HexText(ssid.substr(0, 16), 16)) << "the product descriptor";
        EXPECT_EQ(HexBytes(both[1].dataOut), HexText("office", 32) + HexText("StationSecret99", 64) + "03 01 ");
    });
}

// Each row puts one bad value or file in place, presses Save and expects one new box with the
// exact text and no write.
TEST_F(NetworkParamTest, BadInputIsReportedAndNothingOfItIsSent)
{
    OpenAsAdmin();
    struct Row
    {
        const char* name;
        const char* mac;
        const char* ssid;
        const char* file; // NULL: no command file at all
        std::string box;
        const char* piece = "12345678"; // NULL: a damaged key piece
    } rows[] = {
        {"MAC of 11 digits", "0011AABBCCD", "SXH480-123456", kDeviceFile, "Invalid parameter specifiled."},
        {"MAC with a colon", "00:11:AA:BB:CC", "SXH480-123456", kDeviceFile, "Invalid parameter specifiled."},
        {"SSID without six digits", "0011AABBCCDD", "SXH480-12345X", kDeviceFile,
         "Invalid SSID to generate serurity key."},
        {"no key piece", "0011AABBCCDD", "SXH480-123456", kDeviceFile, "The wireless key piece is not installed.",
         nullptr},
        {"no command file", "0011AABBCCDD", "SXH480-123456", nullptr, "Cannot find \"send_net*.usb\" file."},
        {"17-byte block", "0011AABBCCDD", "SXH480-123456",
         "; provisioning\ncdb 2A 00 B1 00 00 80 00 00 98 00 00 00 00 00 00 00 00\n{{{SERIAL_NUMBER}}}\n", ""},
        {"no data", "0011AABBCCDD", "SXH480-123456", "cdb 2A 00 B1 00 00 80 00 00 98 00\n\n{{{SERIAL_NUMBER}}}\n",
         ""},
    };
    rows[5].box = "Invalid command file : " + std::string((LPCSTR)GetModuleFolder()) + "/send_net1.usb (line 2)";
    rows[6].box = rows[5].box;
    Run([&](CDialog& d) {
        for (const Row& r : rows)
        {
            // Each row rewrites the key piece and deletes the previous command file, so nothing
            // carries over; the no-file row leaves none at all.
            WriteKeyPiece(r.piece ? r.piece : "not digits");
            std::remove((std::string((LPCSTR)GetModuleFolder()) + "/send_net1.usb").c_str());
            if (r.file)
                WriteCommandFile("send_net1.usb", r.file);
            FillDevice(d, r.mac, r.ssid);
            device->ClearRecords();
            const size_t before = driver.MessageBoxes().size();
            driver.Click(d, IDC_SAVE_DEVICE);
            // Texts are compared verbatim with what the dialog shows.
            ASSERT_EQ(driver.MessageBoxes().size(), before + 1) << r.name;
            EXPECT_EQ(driver.MessageBoxes().back().text, r.box) << r.name;
            EXPECT_TRUE(Writes(0xB1).empty()) << r.name;
        }
    });
}

TEST_F(NetworkParamTest, NoKeyIsLoggedOrLeftInTheTemporaryFiles)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    // The log goes into the temp directory, so the final scan covers it.
    SetLogFile((std::string(temp) + "HolmiTool.log").c_str());
    std::vector<BYTE> upper(32768);
    std::memcpy(upper.data() + 8192 + 192, "BlockPassphrase1", 16);
    std::memcpy(upper.data() + 8192 + 640, "StationKeyInBlock", 17);
    SimSetNetworkMemory(*device, true, upper);
    OpenAsAdmin();
    WriteCommandFile("send_net1.usb", kDeviceFile);
    WriteCommandFile("send_net2.usb", kStationFile);
    // A refused file is logged too.
    WriteCommandFile("send_net3.usb", "cdb 2A 00 B1 00 00\n{{{ST_SECURITY_KEY}}}\n");

    // A viewer of the test's own, so no real one opens; it only notes that it ran.
    std::filesystem::create_directory(Scratch("bin"));
    std::ofstream(Scratch("bin/xdg-open")) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/opened\"\n";
    chmod(Scratch("bin/xdg-open").c_str(), 0700);
    // The scratch bin goes first on PATH so this script is found before any installed viewer; PATH
    // is put back after Run.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (Scratch("bin") + ":" + oldPath).c_str(), 1);

    std::string notepad;
    Run([&](CDialog& d) {
        FillDevice(d, "0011AABBCCDD", "SXH480-123456");
        driver.SetText(d, IDC_ST_KEY_EDIT, "StationSecret99");
        driver.Click(d, IDC_SAVE_ST);
        driver.Click(d, IDC_NOTEPAD);
        // The viewer file is the temp entry with the qoz prefix; the last match wins.
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            if (entry.path().filename().string().rfind("qoz", 0) == 0)
                notepad = entry.path().string();
        ASSERT_FALSE(notepad.empty());
        EXPECT_TRUE(driver.PumpUntil([&] { return std::filesystem::exists(Scratch("bin/opened")); }, 5000))
            << "the file is opened in the viewer";
        struct stat st;
        ASSERT_EQ(stat(notepad.c_str(), &st), 0);
        // Only the owner may read or write the viewer file.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(notepad);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("WL_WPA_PSK_AP0 = ********\n"), std::string::npos);
        EXPECT_NE(text.str().find("SECURITY KEY~ST0 = ********\n"), std::string::npos);
        EXPECT_EQ(text.str().find("BlockPassphrase1"), std::string::npos);
    });
    // Reached even if an ASSERT in the step failed, since that only returns from the lambda.
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(std::filesystem::exists(notepad)) << "removed when the dialog closes";
    EXPECT_FALSE(LogText().empty());
    SetLogFile("");

    // Every regular file under temp, the log included, is searched for the typed station key, the
    // derived AP key, the key piece and both keys placed in the block.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        for (const char* secret : {"StationSecret99", "12469134", "12345678", "BlockPassphrase1", "StationKeyInBlock"})
            EXPECT_EQ(bytes.str().find(secret), std::string::npos) << secret << " in " << entry.path();
    }
}
