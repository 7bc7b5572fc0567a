// The factory QA dialog on one simulated unit: its keys, a failing or refused step, the closing log,
// the status pictures and the application slots.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "CFactoryQAMode.h"
#include "CWaitDeviceArrival.h"
#include "FactoryFixture.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "Windows.h"
#include "resource.h"

namespace
{
bool Exists(const std::string& file)
{
    struct stat st = {};
    return stat(file.c_str(), &st) == 0;
}

// Reaches the dialog's bitmaps, so a test can tell which picture a control shows.
class QAProbe : public CFactoryQAMode
{
public:
    using CFactoryQAMode::CheckSensorStatus;
    using CFactoryQAMode::RunFeedSensorAdjustmentDialog;
    HBITMAP Bitmap(UINT id)
    {
        static const UINT ids[kBitmapCount] = {137, 138, 133, 134, 158, 157, 172, 173, 142, 141, 144, 139,
                                               143, 140, 168, 169, 170, 171, 159, 160, 177, 178, 212, 213,
                                               214, 215, 216, 211, 224, 223, 225, 226, 236, 235};
        for (int i = 0; i < kBitmapCount; ++i)
            if (ids[i] == id)
                return HBITMAP(m_Bitmaps[i].GetSafeHandle());
        return NULL;
    }
};

class QADialogTest : public FactoryTest
{
protected:
    QADialogTest() : m_here(Scratch(""))
    {
        SetIni("Serial Number", "SERIAL_NUMBER", "QKR#####");
        SetIni("Wireless", "REGION", "EU");
        device->Identity().product = "SX-H480";
        OpenScanner();
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        app->m_nUserLevel = 5;
        driver.SetModalTimeout(20000);
    }

    // The wireless parameter blocks written (their data) and the commits (block and data), in order.
    std::pair<std::vector<std::string>, std::vector<std::string>> WirelessWrites() const
    {
        std::vector<std::string> params, commits;
        for (const SimRecord& r : device->Records())
            if (r.cdb.size() > 2 && r.cdb[0] == 0x2A && r.cdb[2] == 0xB1)
                params.push_back(HexBytes(r.dataOut));
            else if (r.cdb.size() > 2 && r.cdb[0] == 0x2A && r.cdb[2] == 0xB0)
                commits.push_back(HexBytes(r.cdb) + "| " + HexBytes(r.dataOut));
        return {params, commits};
    }

    // Runs the dialog with step inside it; a dialog still open after the step is closed by "Close".
    // The driver keeps its rules for the whole test: one rule runs the step of the current run.
    INT_PTR Run(std::function<void(QAProbe&)> step)
    {
        m_step = std::move(step);
        if (!m_ruleSet)
        {
            m_ruleSet = true;
            driver.OnModal(IDD_FACTORY_QA, [this](CDialog& d) {
                m_step(*m_dlg);
                if (::IsWindow(d.m_hWnd) && d.m_nModalResult == -1)
                {
                    stillOpen = true;
                    driver.Click(d, IDCANCEL);
                }
            });
        }
        QAProbe dlg;
        m_dlg = &dlg;
        const INT_PTR result = dlg.DoModal();
        m_dlg = nullptr;
        return result;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> out;
        for (const auto& b : driver.MessageBoxes())
            out.push_back(b.text);
        return out;
    }

    std::string SerialOnUnit()
    {
        const std::vector<BYTE> page = ServicePage();
        return std::string(reinterpret_cast<const char*>(page.data() + 108),
                           strnlen(reinterpret_cast<const char*>(page.data() + 108), 16));
    }

    void SetSerialOnUnit(const char* text)
    {
        std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
        std::memset(page.data() + 108, 0, 16);
        std::memcpy(page.data() + 108, text, std::strlen(text));
    }

    bool stillOpen = false;

private:
    ScopedCurrentFolder m_here;
    std::function<void(QAProbe&)> m_step;
    QAProbe* m_dlg = nullptr;
    bool m_ruleSet = false;
};
} // namespace

// A barcode reader ends each code with Enter: outside the serial body edit it must not end the QA,
// and inside it writes prefix and body (at most 15 characters) as the unit's serial number.
TEST_F(QADialogTest, EnterOutsideTheSerialEditNeverEndsTheQA)
{
    SetSerialOnUnit("QKR00001");
    std::string identity;
    const INT_PTR result = Run([&](QAProbe& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_QA_SERIAL_PREFIX), "QKR");
        EXPECT_EQ(driver.GetText(dlg, IDC_QA_SERIAL_BODY), "00001");
        for (int id : {IDC_QA_SERIAL, IDC_QA_IDENTITY, IDC_QA_REGION, IDC_QA_SCALE_ADJUST})
        {
            driver.PressKey(driver.Item(dlg, id), VK_RETURN);
            EXPECT_EQ(dlg.m_nModalResult, -1) << id;
        }
        EXPECT_EQ(SerialOnUnit(), "QKR00001") << "nothing written by Enter elsewhere";

        ::ShowWindow(driver.Item(dlg, IDC_QA_SERIAL_BODY), SW_SHOW);
        driver.SetText(dlg, IDC_QA_SERIAL_BODY, "0123456789ABCDEF");
        driver.PressKey(driver.Item(dlg, IDC_QA_SERIAL_BODY), VK_RETURN);
        EXPECT_EQ(dlg.m_nModalResult, -1);
        identity = driver.GetText(dlg, IDC_QA_IDENTITY);
        EXPECT_TRUE(driver.IsVisible(dlg, IDC_QA_DONE_SERIAL));
        EXPECT_EQ(::GetFocus(), driver.Item(dlg, IDC_QA_SCALE_ADJUST));
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(SerialOnUnit(), "QKR0123456789AB");
    EXPECT_NE(identity.find("\tQKR0123456789AB"), std::string::npos) << identity;
}

namespace
{
struct ChainStop
{
    const char* name;
    const char* pattern;
    const char* code;
    std::function<void(QADialogTest&)> arrange;
    // "*": one box, the runner's own report.
    std::vector<std::string> boxes;
    std::vector<UINT> dialogs;
};

void PrintTo(const ChainStop& c, std::ostream* os) { *os << c.name; }

class QAChainStopTest : public QADialogTest, public ::testing::WithParamInterface<ChainStop>
{
public:
    SimDevice& Unit() { return *device; }
    SxhTestDriver& Driver() { return driver; }
};

void EmptyPath(SimDevice& unit)
{
    std::lock_guard<std::recursive_mutex> lock(unit.Mutex());
    SimPaperPath& path = SimPaperOf(unit);
    path.tray.clear();
    path.sheet.reset();
    path.place = SimSheetPlace::None;
}

const ChainStop kChainStops[] = {
    {"ShortCode", "QKR####", "QKR0001", nullptr, {"Length of serial number is invalid!"},
     {IDD_FACTORY_QA, IDD_SERIAL_INPUT, 0}},
    {"PaperWaitCancelled", "QKR#####", "QKR00009",
     [](QADialogTest& t) {
         auto& self = static_cast<QAChainStopTest&>(t);
         self.Driver().OnModal(IDD_START_SIGNAL,
                               [&self](CDialog& d) { self.Driver().PressKey(d.m_hWnd, VK_ESCAPE); });
     },
     {},
     {IDD_FACTORY_QA, IDD_SERIAL_INPUT, IDD_START_SIGNAL}},
    {"ScaleRunFails", "QKR#####", "QKR00009",
     [](QADialogTest& t) {
         auto& self = static_cast<QAChainStopTest&>(t);
         // A sheet satisfies the wait, and is gone before the scale run feeds it.
         self.Driver().OnModal(IDD_START_SIGNAL, [&self](CDialog&) {
             std::lock_guard<std::recursive_mutex> lock(self.Unit().Mutex());
             SimPaperOf(self.Unit()).AddSheets(SimSheet::White());
         });
         self.Driver().OnModal(IDD_ADJUSTMENT, [&self](CDialog&) { EmptyPath(self.Unit()); });
     },
     {"*"},
     {IDD_FACTORY_QA, IDD_SERIAL_INPUT, IDD_START_SIGNAL, IDD_ADJUSTMENT}},
};
} // namespace

// Step 1 with a code too short for a serial number writes nothing and does not go on to the paper
// wait; a refused paper wait or a failed scale run stops the chain without a log line or a done mark.
TEST_P(QAChainStopTest, AStepThatCannotEndWellStopsTheChainAndLeavesNoTrace)
{
    const ChainStop& c = GetParam();
    SetIni("Serial Number", "SERIAL_NUMBER", c.pattern);
    SetSerialOnUnit("OLD00001");
    if (c.arrange)
        c.arrange(*this);
    driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& d) {
        driver.SetText(d, IDC_CODE_INPUT, c.code);
        driver.PressKey(driver.Item(d, IDC_CODE_INPUT), VK_RETURN);
    });
    bool scaleDone = true, adjustDone = true;
    Run([&](QAProbe& dlg) {
        driver.Click(dlg, IDC_QA_SERIAL_INPUT);
        // The chain goes on by posted messages; give it the time a healthy run would need to move on.
        driver.PumpUntil([] { return false; }, 300);
        scaleDone = driver.IsVisible(dlg, IDC_QA_DONE_SCALE);
        adjustDone = driver.IsVisible(dlg, IDC_QA_DONE_ADJUST);
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(scaleDone);
    EXPECT_FALSE(adjustDone);
    EXPECT_FALSE(Exists("UlvarAdjustLog.log"));
    std::vector<UINT> opened = driver.OpenedDialogs();
    opened.resize(std::min(opened.size(), c.dialogs.size()));
    EXPECT_EQ(opened, c.dialogs);
    const std::vector<std::string> boxes = BoxTexts();
    if (!c.boxes.empty() && c.boxes[0] == "*")
        EXPECT_EQ(boxes.size(), 1u) << "the runner's own report only";
    else
        EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(SerialOnUnit(), std::string(c.code).size() < 8 ? "OLD00001" : c.code);
}

INSTANTIATE_TEST_SUITE_P(Steps, QAChainStopTest, ::testing::ValuesIn(kChainStops),
                         [](const ::testing::TestParamInfo<ChainStop>& i) { return std::string(i.param.name); });

// "Close" appends the unit's record to the day's log named after the window, clears the service
// counters and ends with 2, which makes the loop run its closing steps.
TEST_F(QADialogTest, CloseWritesTheDailyRecordAndClearsTheCounters)
{
    SetServiceField(4, 1234);  // total count
    SetServiceField(28, 77);   // roller count
    driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& d) {
        driver.SetText(d, IDC_CODE_INPUT, "QKR00042");
        driver.PressKey(driver.Item(d, IDC_CODE_INPUT), VK_RETURN);
    });
    driver.OnModal(IDD_START_SIGNAL, [&](CDialog& d) { driver.PressKey(d.m_hWnd, VK_ESCAPE); });
    std::string title;
    SYSTEMTIME day = {};
    const INT_PTR result = Run([&](QAProbe& dlg) {
        title = driver.GetText(dlg.m_hWnd);
        driver.Click(dlg, IDC_QA_SERIAL_INPUT);
        GetLocalTime(&day);
        // Escape arrives as "Close".
        driver.PressKey(dlg.m_hWnd, VK_ESCAPE);
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(title, "Factory QA Mode");
    const std::string log = ReadAll(CFactoryQAMode::DailyLogName(title, day.wYear, day.wMonth, day.wDay));
    const size_t time = log.find("Time = ");
    ASSERT_NE(time, std::string::npos) << log;
    EXPECT_EQ(log.substr(0, time), "---- QKR00042 ----\n");
    EXPECT_EQ(log.substr(time + 15), "\nSerial = QKR00042\nMacAddress = \nSSID = \nRegion = EU\n\n");
    const std::vector<BYTE> page = ServicePage();
    for (int offset : {4, 28})
        EXPECT_EQ(page[offset] | page[offset + 1] | page[offset + 2] | page[offset + 3], 0) << offset;
}

// The poll shows each change of the unit's sensor word: paper put on the tray lights the feed
// picture, taken off it goes dark again; the link picture shows the wired link.
TEST_F(QADialogTest, TheStatusPicturesFollowTheUnitsSensors)
{
    bool dark = false, lit = false, darkAgain = false, wired = false;
    Run([&](QAProbe& dlg) {
        auto shows = [&](int id, UINT bitmap) {
            return HBITMAP(::SendMessageA(driver.Item(dlg, id), STM_GETIMAGE, IMAGE_BITMAP, 0)) ==
                   dlg.Bitmap(bitmap);
        };
        dark = driver.PumpUntil([&] { return shows(IDC_QA_FEED, 140); }, 3000);
        wired = shows(IDC_QA_WIRELESS, 235);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimPaperOf(*device).AddSheets(SimSheet::White());
        }
        lit = driver.PumpUntil([&] { return shows(IDC_QA_FEED, 143); }, 3000);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimPaperOf(*device).tray.clear();
        }
        darkAgain = driver.PumpUntil([&] { return shows(IDC_QA_FEED, 140); }, 3000);
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(dark);
    EXPECT_TRUE(wired);
    EXPECT_TRUE(lit);
    EXPECT_TRUE(darkAgain);
}

// A Cancel in "Select App" ends the choice at once: nothing is started and nothing stored.
TEST_F(QADialogTest, SelectAppCancelledStartsNothing)
{
    const std::string ran = Scratch("ran.txt");
    const std::string apps[3] = {Scratch("first app"), Scratch("second"), Scratch("third")};
    for (const std::string& a : apps)
    {
        std::ofstream(a) << "#!/bin/sh\necho \"$0\" >> '" << ran << "'\n";
        chmod(a.c_str(), 0755);
    }
    auto stored = [&](const char* entry) {
        return std::string((LPCSTR)AfxGetApp()->GetProfileString("FactoryQAMode", entry, "<none>"));
    };

    // Cancel at the second picker: nothing is started and the dialog stays.
    int picked = 0;
    driver.AnswerFileDialog([&](const SxhFileDialogInfo& info) {
        EXPECT_EQ(info.title, "SX-H480で起動するアプリケーションを選んでください。");
        return ++picked == 1;
    }, apps[0]);
    driver.AnswerFileDialog([](const SxhFileDialogInfo&) { return true; }, "");
    Run([&](QAProbe& dlg) { driver.Click(dlg, IDC_QA_SELECT_APP); });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(picked, 2);
    EXPECT_FALSE(Exists(ran));
    EXPECT_EQ(stored("Selected Application"), "<none>");
}

// Three choices fill the slots in turn and hand the unit over, starting slot 0; the slots reach the
// profile once the launch has succeeded.
TEST_F(QADialogTest, SelectAppThreeTimesStartsTheFirstAndKeepsAllThree)
{
    const std::string ran = Scratch("ran.txt");
    const std::string apps[3] = {Scratch("first app"), Scratch("second"), Scratch("third")};
    for (const std::string& a : apps)
    {
        std::ofstream(a) << "#!/bin/sh\necho \"$0\" >> '" << ran << "'\n";
        chmod(a.c_str(), 0755);
    }
    int picked = 0;
    for (int i = 0; i < 3; ++i)
        driver.AnswerFileDialog([&picked, i](const SxhFileDialogInfo&) { return picked == i && ++picked; },
                                apps[i]);
    const INT_PTR result = Run([&](QAProbe& dlg) { driver.Click(dlg, IDC_QA_SELECT_APP); });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(result, CFactoryQAMode::RESULT_HANDED_OVER);
    EXPECT_EQ(ReadAll(ran), apps[0] + "\n");
    auto stored = [&](const char* entry) {
        return std::string((LPCSTR)AfxGetApp()->GetProfileString("FactoryQAMode", entry, "<none>"));
    };
    EXPECT_EQ(stored("Selected Application"), apps[0]);
    EXPECT_EQ(stored("Selected Application1"), apps[1]);
    EXPECT_EQ(stored("Selected Application2"), apps[2]);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// An application that cannot be started is said so; the unit is still handed over as the line expects.
TEST_F(QADialogTest, AnApplicationThatCannotStartIsReported)
{
    SetProfileString("FactoryQAMode", "Selected Application", Scratch("missing").c_str());
    const INT_PTR result = Run([&](QAProbe& dlg) { driver.Click(dlg, IDC_QA_GO_TO_APP); });
    EXPECT_EQ(result, CFactoryQAMode::RESULT_HANDED_OVER);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot start \"" + Scratch("missing") + "\"."});
}

// With a wireless module the dialog takes the unit back after the application for the Wi-Fi step;
// a unit that cannot be found again and a worker who gives up end the QA with 2.
TEST_F(QADialogTest, WithWifiTheUnitIsReopenedAfterTheApplication)
{
    SetIni("Model", "Wifi", "TRUE");
    const std::string program = Scratch("app");
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    chmod(program.c_str(), 0755);
    SetProfileString("FactoryQAMode", "Selected Application", program.c_str());
    struct Case
    {
        bool unitGone;
        INT_PTR result;
        std::vector<std::string> boxes;
    } const cases[] = {
        {false, IDCANCEL, {}}, // still open for step 5, then closed by the test
        {true, IDCANCEL, {"Cannot find scanner. Retry?"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unitGone ? "unit gone" : "unit back");
        driver.ClearMessageBoxRules();
        driver.AnswerMessageBox([](const SxhMessageBoxInfo&) { return true; }, IDNO);
        const size_t boxesBefore = driver.MessageBoxes().size();
        const DWORD readies = SimCommandCount(*device, 0x00);
        stillOpen = false;
        bool wifiStep = false;
        if (c.unitGone)
            driver.OnModal(IDD_WAIT_DIALOG, [&](CDialog&) { device->LeaveBus(); });
        const INT_PTR result = Run([&](QAProbe& dlg) {
            wifiStep = driver.IsVisible(dlg, IDC_QA_WIFI_TEST) && driver.IsEnabled(dlg, IDC_QA_WIFI_TEST);
            driver.Click(dlg, IDC_QA_GO_TO_APP);
        });
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
        EXPECT_TRUE(wifiStep);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stillOpen, !c.unitGone);
        std::vector<std::string> boxes;
        for (size_t i = boxesBefore; i < driver.MessageBoxes().size(); ++i)
            boxes.push_back(driver.MessageBoxes()[i].text);
        EXPECT_EQ(boxes, c.boxes);
        if (!c.unitGone)
        {
            EXPECT_GT(SimCommandCount(*device, 0x00), readies) << "the unit is open again";
        }
    }
}

// The poll reads the unit every 100 ms, but not while "Repair..." holds the step lock, and goes on
// once it is released.
TEST_F(QADialogTest, TheStatusPollPausesWhileRepairHoldsTheStepLock)
{
    auto reads = [&] { return SimCommandCount(*device, 0xFF, 0x52); };
    DWORD whileRepairing = 99;
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [&](CDialog& d) {
        const DWORD first = reads();
        driver.PumpUntil([] { return false; }, 400);
        whileRepairing = reads() - first;
        driver.Click(d, IDC_CLOSE);
    });
    bool polledBefore = false, polledAfter = false;
    Run([&](QAProbe& dlg) {
        polledBefore = driver.PumpUntil([&] { return reads() >= 3; }, 3000);
        driver.Click(dlg, IDC_QA_REPAIR);
        const DWORD after = reads();
        polledAfter = driver.PumpUntil([&] { return reads() >= after + 3; }, 3000);
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(polledBefore);
    EXPECT_EQ(whileRepairing, 0u);
    EXPECT_TRUE(polledAfter);
}

// Step 5 on a unit not yet on the wireless link: the parameters of the scanned codes are written by
// the command files, the network utility learns the unit's MAC address, the worker's wait for the
// link is cancelled and the unit reopened, and after the module's check the settings are committed.
TEST_F(QADialogTest, TheWifiStepWritesTheScannedCodesAndCommitsThemAfterTheCheck)
{
    SetIni("Model", "Wifi", "TRUE");
    SetIni("Serial Number", "MAC_ADDRESS", "$$$$$$$$$$$$");
    SetIni("Serial Number", "SSID", "SXH480-######");
    SetIni("Wireless", "Version", "1.0.3");
    WriteKeyPiece("12345678");
    WriteCommandFile("send_net1.usb", "cdb 2A 00 B1 00 00 80 00 00 98 00\n{{{SERIAL_NUMBER}}}\n{{{MAC_ADDRESS}}}\n"
                                      "{{{REGULATORY_DOMAIN}}}\n{{{AP_SSID}}}\n{{{AP_SECURITY_KEY}}}\n"
                                      "{{{PRODUCT_DESCRIPTOR}}}\n");
    device->Store().SetInt("vpd.wireless", 1);
    driver.OnModal(IDD_SERIAL_INPUT, [&](CDialog& d) {
        for (const char* code : {"QKR00055", "0011AABBCCDD", "SXH480-123456"})
        {
            driver.SetText(d, IDC_CODE_INPUT, code);
            driver.PressKey(driver.Item(d, IDC_CODE_INPUT), VK_RETURN);
        }
    });
    driver.OnModal(IDD_START_SIGNAL, [&](CDialog& d) { driver.PressKey(d.m_hWnd, VK_ESCAPE); });
    bool cancelled = false;
    driver.OnModal(IDD_WAIT_DEVICE_ARRIVAL, [&](CDialog& d) { cancelled = driver.Click(d, IDCANCEL); });
    bool done = false;
    Run([&](QAProbe& dlg) {
        driver.Click(dlg, IDC_QA_SERIAL_INPUT);
        device->ClearRecords();
        driver.Click(dlg, IDC_QA_WIFI_TEST);
        done = driver.IsVisible(dlg, IDC_QA_DONE_WIFI);
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(done);
    const auto [params, commits] = WirelessWrites();
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].substr(0, 3 * 38), HexText("QKR00055", 32) + "00 11 AA BB CC DD ");
    EXPECT_EQ(commits, std::vector<std::string>{"2A 00 B0 00 80 00 00 00 01 00 | 00 "});
    HKEY key = NULL;
    DWORD value = 0, size = sizeof(value), type = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Morva Electronics Inc.\\AirLinkWatcher\\0011AABBCCDD", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    RegQueryValueExA(key, "AutoConnect", NULL, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    EXPECT_EQ(value, 1u);
}

// Step 5 on a unit already on the wireless link keeps its parameters but still has the worker push
// "WIRELESS" before the module's check, and commits the settings after it.
TEST_F(QADialogTest, OnTheWirelessLinkTheWifiStepStillWaitsForTheWirelessButton)
{
    SetIni("Model", "Wifi", "TRUE");
    SetIni("Wireless", "Version", "1.0.3");
    device->Store().SetInt("vpd.wireless", 1);
    app->m_Scanner.ReadVitalData();
    ASSERT_TRUE(app->m_Scanner.IsWirelessConnected());
    std::string waitText;
    driver.OnModal(IDD_WAIT_DEVICE_ARRIVAL, [&](CDialog& d) {
        waitText = (LPCSTR) dynamic_cast<CWaitDeviceArrival&>(d).m_strText;
        driver.Click(d, IDCANCEL);
    });
    bool done = false;
    size_t openedBefore = 0;
    std::vector<UINT> opened;
    Run([&](QAProbe& dlg) {
        openedBefore = driver.OpenedDialogs().size();
        EXPECT_TRUE(driver.Click(dlg, IDC_QA_WIFI_TEST));
        done = driver.IsVisible(dlg, IDC_QA_DONE_WIFI);
        opened.assign(driver.OpenedDialogs().begin() + openedBefore, driver.OpenedDialogs().end());
    });
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(opened, (std::vector<UINT>{IDD_WAIT_DEVICE_ARRIVAL, IDD_NETWORK_PARAM}))
        << "no parameter save, the wait for the button, then the check";
    EXPECT_EQ(waitText, "\n\n\nPush \"WIRELESS\" button.");
    EXPECT_TRUE(done);
    const auto [params, commits] = WirelessWrites();
    EXPECT_EQ(params.size(), 0u);
    EXPECT_EQ(commits, std::vector<std::string>{"2A 00 B0 00 80 00 00 00 01 00 | 00 "});
}

// Step 2 on its own button: the scale run's result goes to "UlvarAdjustLog.log" unless the profile
// section named after the window says "NoFactoryLog"; the step is marked done either way.
TEST_F(QADialogTest, TheScaleLogLineCanBeSwitchedOffByTheProfile)
{
    SetSerialOnUnit("QKR00077");
    for (DWORD off : {0u, 1u})
    {
        SCOPED_TRACE(off);
        SetProfileInt("Factory QA Mode", "NoFactoryLog", off);
        std::remove("UlvarAdjustLog.log");
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimPaperOf(*device).AddSheets(SimSheet::ScaleChart());
        }
        driver.OnModal(IDD_START_SIGNAL, [&](CDialog& d) { driver.PressKey(d.m_hWnd, VK_ESCAPE); });
        bool done = false;
        Run([&](QAProbe& dlg) {
            driver.Click(dlg, IDC_QA_SCALE_ADJUST);
            done = driver.IsVisible(dlg, IDC_QA_DONE_SCALE);
        });
        EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
        EXPECT_TRUE(done);
        const std::string line = ReadAll("UlvarAdjustLog.log");
        if (off)
        {
            EXPECT_FALSE(Exists("UlvarAdjustLog.log"));
        }
        else
        {
            EXPECT_EQ(line.rfind("QKR00077\t", 0), 0u) << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        }
    }
}

// The check at the end of step 3: paper left on the feed unit, or a feed sensor initial value below
// 1900, is told to the worker; the chain is not stopped by it.
TEST_F(QADialogTest, TheSensorCheckTellsOfPaperOnTheFeederAndALowInitialValue)
{
    struct Case
    {
        const char* name;
        WORD initial;
        bool paper;
        std::vector<std::string> boxes;
    } const cases[] = {
        {"healthy", 2000, false, {}},
        {"at the limit", 1900, false, {}},
        {"below the limit", 1899, false, {"Error Feed Sensor Current Initial Value:1899"}},
        {"paper on the feeder", 2000, true, {"Error Feed unit paper detect sensor."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            SimFaultsOf(*device).feedInitialValue = c.initial;
            SimPaperOf(*device).tray.clear();
            if (c.paper)
                SimPaperOf(*device).AddSheets(SimSheet::White());
        }
        const size_t before = driver.MessageBoxes().size();
        Run([&](QAProbe& dlg) { dlg.CheckSensorStatus(); });
        std::vector<std::string> boxes;
        for (size_t i = before; i < driver.MessageBoxes().size(); ++i)
            boxes.push_back(driver.MessageBoxes()[i].text);
        EXPECT_EQ(boxes, c.boxes);
    }
}

// A feed sensor that cannot be adjusted ends its runner with 2, so the QA does not take the unit as
// adjusted; the engine's own message is the only one.
TEST_F(QADialogTest, AFeedSensorAdjustmentThatFailsIsAFailedStep)
{
    SetScanMessageProc([](LPCSTR text, LPCSTR) { ::MessageBox(NULL, text, "", MB_OK); });
    BOOL healthy = FALSE, failing = TRUE;
    size_t boxesBefore = 0;
    Run([&](QAProbe& dlg) {
        healthy = dlg.RunFeedSensorAdjustmentDialog();
        boxesBefore = driver.MessageBoxes().size();
        SimFaultRule rule;
        rule.opcode = 0xFF;
        rule.byte2 = 0x55; // every A/D reading fails
        const int id = SimAddFault(*device, rule);
        failing = dlg.RunFeedSensorAdjustmentDialog();
        SimRemoveFault(*device, id);
    });
    SetScanMessageProc(NULL);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
    EXPECT_TRUE(healthy);
    EXPECT_FALSE(failing);
    ASSERT_EQ(driver.MessageBoxes().size(), boxesBefore + 1);
    EXPECT_EQ(driver.MessageBoxes().back().text.rfind("Feed sensor adjust is error.", 0), 0u);
}
