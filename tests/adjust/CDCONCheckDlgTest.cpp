// The Dcon check on an open simulated scanner, run as the main dialog runs it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "AppFixture.h"
#include "CDCONCheckDlg.h"
#include "CStatic.h"
#include "LocDialog.h"
#include "SimCommandHold.h"
#include "SimFaults.h"
#include "SimPhysicalFaults.h"
#include "SimVendorState.h"
#include "ThreadCensus.h"
#include "VendorRecords.h"
#include "resource.h"

namespace
{
using Sent = std::vector<std::string>;

// Lamp command with no lamp bits set. The dialog sends it when it opens, again when a lamp is
// ticked before any side is chosen, and once more when it closes.
const char kLampsOff[] = "53: 00 00 00 00 00";

// The A/D average that no control reaches, for the test to call.
class CDconAverageDlg : public CDCONCheckDlg
{
public:
    using CDCONCheckDlg::AverageAdChannel1;
};

// Fixture for the Dcon check. Open opens the scanner as a chosen product, Run shows the dialog
// modally and drives it through a step, and the other helpers read what the simulated unit
// received or what a picture control holds.
class DconCheckTest : public AppTest
{
protected:
    // The product is set before the simulator is installed, so the opened scanner reports it and
    // the dialog picks its controls from it. The records are cleared last, so each test sees only
    // what the dialog itself sends.
    void Open(const char* product = "SX-H480")
    {
        device->Identity().product = product;
        InstallSimulator();
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        device->ClearRecords();
    }
    // The modal rule is registered only once per test. Its lambda reads m_step when it fires, so a
    // second Run in the same test only swaps the step. After the step the rule clicks Close, and
    // the expected IDCANCEL shows that Close cancels. TDialog lets a test run a subclass while the
    // rule still casts to CDCONCheckDlg.
    template <class TDialog = CDCONCheckDlg> void Run(std::function<void(CDCONCheckDlg&)> step)
    {
        if (!m_ruled)
        {
            m_ruled = true;
            driver.OnModal(IDD_DCON_CHECK, [this](CDialog& dlg) {
                m_step(static_cast<CDCONCheckDlg&>(dlg));
                driver.Click(dlg, IDC_DCON_CLOSE);
            });
        }
        m_step = std::move(step);
        {
            // The dialog is destroyed at the end of this scope, before the driver's failures are
            // checked.
            TDialog dlg;
            EXPECT_EQ(LocDoModal(dlg, IDD_DCON_CHECK), IDCANCEL);
        }
        EXPECT_TRUE(driver.Failures().empty());
    }
    // The vendor commands that sent data since the last call (the status polls left out).
    Sent Take()
    {
        // Each record begins with a three-character prefix such as "53:". Records of three
        // characters or fewer, and those whose rest is exactly " !", are dropped. Clearing the
        // records afterwards makes each call start fresh.
        Sent sent;
        for (const std::string& s : VendorCommandsSent(*device))
            if (s.size() > 3 && s.substr(3) != " !")
                sent.push_back(s);
        device->ClearRecords();
        return sent;
    }
    void SetStatus(DWORD bits)
    {
        // The lock is taken because the dialog's status reader runs on its own thread and reads
        // this same fault state.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        SimFaultsOf(*device).stuckBits = bits;
    }
    SimVendorState Unit()
    {
        // SimVendorState is returned by value, so the test compares a snapshot taken under the
        // lock while the dialog's thread may go on changing the unit.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        return SimVendorOf(*device);
    }
    // The result is compared by handle with GetPicture, so a check holds only when the dialog set
    // the very bitmap that GetPicture returns.
    static HBITMAP Shown(CDCONCheckDlg& dlg, int id) { return static_cast<CStatic*>(dlg.GetDlgItem(id))->GetBitmap(); }
    // Every picture shows its bitmap within a few timer periods.
    bool Shows(CDCONCheckDlg& dlg, const std::vector<std::pair<int, UINT>>& want)
    {
        // Pumps messages so the dialog's timer can fire, for up to 3000 ms. It returns false if
        // any listed picture still differs when time runs out.
        return driver.PumpUntil(
            [&] {
                for (const auto& [id, bmp] : want)
                    if (Shown(dlg, id) != dlg.GetPicture(bmp))
                        return false;
                return true;
            },
            3000);
    }

    // Set once the IDD_DCON_CHECK rule is registered, so later Runs in the same test do not add
    // another.
    bool m_ruled = false;
    std::function<void(CDCONCheckDlg&)> m_step;
};
} // namespace

TEST_F(DconCheckTest, TheSX_H480PicturesFollowTheStatusWord)
{
    Open();
    Run([&](CDCONCheckDlg& dlg) {
        EXPECT_EQ(driver.GetText(dlg.m_hWnd), "Dcon Check");
        for (int id : {IDC_DCON_FEED_SENSOR_LABEL, IDC_DCON_FEED_SENSOR, IDC_DCON_START_KEY, IDC_DCON_FLAPPER})
            EXPECT_TRUE(driver.IsVisible(dlg, id) && driver.IsEnabled(dlg, id)) << id;
        for (int id : {IDC_DCON_STOP_KEY, IDC_DCON_POWER_KEY, IDC_DCON_KEY1, IDC_DCON_DFD, IDC_DCON_FEED_DIRECTION})
            EXPECT_FALSE(driver.IsVisible(dlg, id)) << id;

        // With 0x80000400 only the start key and the flapper show set. With 0x07000000 those two
        // turn clear and door, regist and feed turn set, so the two words put each of the five
        // pictures in both states.
        SetStatus(0x80000400); // bytes 80 00 04 00
        EXPECT_TRUE(Shows(dlg, {{IDC_DCON_DOOR, IDB_DCON_DOOR_CLEAR},
                                {IDC_DCON_REGIST, IDB_DCON_REGIST_CLEAR},
                                {IDC_DCON_FEED, IDB_DCON_FEED_CLEAR},
                                {IDC_DCON_START_KEY, IDB_DCON_START_SET},
                                {IDC_DCON_FLAPPER, IDB_DCON_FLAPPER_SET}}));
        SetStatus(0x07000000);
        EXPECT_TRUE(Shows(dlg, {{IDC_DCON_DOOR, IDB_DCON_DOOR_SET},
                                {IDC_DCON_REGIST, IDB_DCON_REGIST_SET},
                                {IDC_DCON_FEED, IDB_DCON_FEED_SET},
                                {IDC_DCON_START_KEY, IDB_DCON_START_CLEAR},
                                {IDC_DCON_FLAPPER, IDB_DCON_FLAPPER_CLEAR}}));
        // On this product the stop key picture is never given a bitmap, so its handle stays NULL.
        EXPECT_EQ(Shown(dlg, IDC_DCON_STOP_KEY), HBITMAP(NULL)) << "another family's picture is left alone";
    });
}

TEST_F(DconCheckTest, AnSX_H390ShowsItsThreeKeys)
{
    // The other product shows the start, stop and power keys and the feed direction, in place of
    // the flapper and the feed sensor.
    Open("SX-H390");
    Run([&](CDCONCheckDlg& dlg) {
        for (int id : {IDC_DCON_START_KEY, IDC_DCON_STOP_KEY, IDC_DCON_POWER_KEY, IDC_DCON_FEED_DIRECTION})
            EXPECT_TRUE(driver.IsVisible(dlg, id) && driver.IsEnabled(dlg, id)) << id;
        EXPECT_FALSE(driver.IsVisible(dlg, IDC_DCON_FLAPPER));
        EXPECT_FALSE(driver.IsVisible(dlg, IDC_DCON_FEED_SENSOR));
        // 0x40000000 shows only the start key set. 0xA4000000 turns start clear and stop, power
        // and door set, so on this product the start key follows a different bit than on the first
        // product.
        SetStatus(0x40000000);
        EXPECT_TRUE(Shows(dlg, {{IDC_DCON_START_KEY, IDB_DCON_START_SET},
                                {IDC_DCON_STOP_KEY, IDB_DCON_STOP_CLEAR},
                                {IDC_DCON_POWER_KEY, IDB_DCON_POWER_CLEAR},
                                {IDC_DCON_DOOR, IDB_DCON_DOOR_CLEAR}}));
        SetStatus(0xA4000000);
        EXPECT_TRUE(Shows(dlg, {{IDC_DCON_START_KEY, IDB_DCON_START_CLEAR},
                                {IDC_DCON_STOP_KEY, IDB_DCON_STOP_SET},
                                {IDC_DCON_POWER_KEY, IDB_DCON_POWER_SET},
                                {IDC_DCON_DOOR, IDB_DCON_DOOR_SET}}));
    });
}

TEST_F(DconCheckTest, FailedShortAndChatteringStatusReadsShowWhatTheUnitAnswered)
{
    Open();
    Run([&](CDCONCheckDlg& dlg) {
        // Both the flapper and the feed picture start out set, so the short-reply case below has
        // something to clear.
        SetStatus(0x87000400);
        ASSERT_TRUE(Shows(dlg, {{IDC_DCON_FLAPPER, IDB_DCON_FLAPPER_SET}, {IDC_DCON_FEED, IDB_DCON_FEED_SET}}));

        // Only the first two bytes come back: the flapper's byte counts as 0.
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            // With two reply bytes the start key and the feed picture stay set, since their bits
            // come from the first two bytes of 80 07 04 00. Only the flapper, whose 04 is in the
            // third byte, falls back to clear.
            SimFaultsOf(*device).sensorReplyBytes = 2;
        }
        EXPECT_TRUE(Shows(dlg, {{IDC_DCON_FLAPPER, IDB_DCON_FLAPPER_CLEAR},
                                {IDC_DCON_START_KEY, IDB_DCON_START_SET},
                                {IDC_DCON_FEED, IDB_DCON_FEED_SET}}));
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            // Four bytes are restored before the refused-read case, so that case starts from full
            // replies.
            SimFaultsOf(*device).sensorReplyBytes = 4;
        }

        // A unit that refuses the read shows every picture clear.
        SimFaultRule rule;
        // Fails every vendor 0xFF command with second byte 0x52, the status read, until the rule
        // is removed. Removing it lets the chatter case below read normally.
        rule.opcode = 0xFF;
        rule.byte2 = 0x52;
        rule.times = kSimFaultForever;
        const int id = SimAddFault(*device, rule);
        EXPECT_TRUE(Shows(dlg, {{IDC_DCON_DOOR, IDB_DCON_DOOR_CLEAR},
                                {IDC_DCON_REGIST, IDB_DCON_REGIST_CLEAR},
                                {IDC_DCON_FEED, IDB_DCON_FEED_CLEAR},
                                {IDC_DCON_START_KEY, IDB_DCON_START_CLEAR},
                                {IDC_DCON_FLAPPER, IDB_DCON_FLAPPER_CLEAR}}));
        SimRemoveFault(*device, id);

        // A chattering sensor is followed both ways.
        SetStatus(0);
        {
            std::lock_guard<std::recursive_mutex> lock(device->Mutex());
            // Each pass waits first for set and then for clear, three times over. This shows the
            // picture follows the sensor both ways and does not latch its first value.
            SimFaultsOf(*device).sensorChatter = true;
        }
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(Shows(dlg, {{IDC_DCON_REGIST, IDB_DCON_REGIST_SET}})) << i;
            EXPECT_TRUE(Shows(dlg, {{IDC_DCON_REGIST, IDB_DCON_REGIST_CLEAR}})) << i;
        }
    });
    EXPECT_TRUE(driver.MessageBoxes().empty()) << "periodic read errors are dropped";
}

TEST_F(DconCheckTest, LampsLightOnlyWithASideAndMotorsRestartWithTheNewChoice)
{
    Open();
    Run([&](CDCONCheckDlg& dlg) {
        // The combo contents are checked too: five main speeds from 100 to 600, and the feed
        // colour choices Gray and Color.
        EXPECT_EQ(Take(), Sent{kLampsOff}) << "opening switches the lamps off and starts no motor";
        EXPECT_EQ(driver.Items(driver.Item(dlg, IDC_DCON_MAIN_SPEED)),
                  (std::vector<std::string>{"100", "200", "300", "400", "600"}));
        EXPECT_EQ(driver.Items(driver.Item(dlg, IDC_DCON_FEED_COLOR)), (std::vector<std::string>{"Gray", "Color"}));

        driver.Click(dlg, IDC_DCON_LAMP1);
        EXPECT_EQ(driver.GetCheck(dlg, IDC_DCON_LAMP1), BST_CHECKED);
        // Lamp 1 alone resends lamps off. Adding the front side gives 40, and adding the back
        // gives 44. Unticking the front leaves 04, so in these sends 0x40 follows the front and
        // 0x04 the back.
        driver.Click(dlg, IDC_DCON_FRONT);
        driver.Click(dlg, IDC_DCON_BACK);
        EXPECT_EQ(Take(), (Sent{kLampsOff, "53: 40 00 00 00 00", "53: 44 00 00 00 00"}));
        driver.Click(dlg, IDC_DCON_FRONT);
        EXPECT_EQ(driver.GetCheck(dlg, IDC_DCON_FRONT), BST_UNCHECKED);
        EXPECT_EQ(Take(), Sent{"53: 04 00 00 00 00"});
        EXPECT_EQ(Unit().ledBits, 0x04);

        driver.Click(dlg, IDC_DCON_MAIN_START);
        EXPECT_EQ(driver.GetText(dlg, IDC_DCON_MAIN_START), "&Stop");
        // Main motor start is three bytes: the speed as a big-endian word, then a flags byte. 100
        // is 0x0064, giving 00 64 00.
        EXPECT_EQ(Take(), Sent{"50: 00 64 00"}) << "speed 100, gray, forward";
        driver.SelectItem(dlg, IDC_DCON_MAIN_SPEED, 3);
        // Speed index 3 is 400, or 0x0190. A running motor is stopped with 00 00 00 and restarted
        // with the new choice.
        EXPECT_EQ(Take(), (Sent{"50: 00 00 00", "50: 01 90 00"}));
        driver.SelectItem(dlg, IDC_DCON_MAIN_COLOR, 1);
        driver.SelectItem(dlg, IDC_DCON_MAIN_DIRECTION, 1);
        // Colour 1 makes the flags byte 01, and direction 1 adds 02 to give 03. Each change is
        // again a stop followed by a restart.
        EXPECT_EQ(Take(), (Sent{"50: 00 00 00", "50: 01 90 01", "50: 00 00 00", "50: 01 90 03"}));
        driver.Click(dlg, IDC_DCON_MAIN_START);
        EXPECT_EQ(driver.GetText(dlg, IDC_DCON_MAIN_START), "&Start");
        driver.SelectItem(dlg, IDC_DCON_MAIN_SPEED, 0);
        EXPECT_EQ(Take(), Sent{"50: 00 00 00"}) << "a stopped motor only takes the choice";

        driver.Click(dlg, IDC_DCON_FEED_START);
        EXPECT_EQ(driver.GetText(dlg, IDC_DCON_FEED_START), "S&top");
        driver.SelectItem(dlg, IDC_DCON_FEED_SPEED, 4);
        // The feed motor uses the 5E command. Index 4 is 600, or 0x0258, sent as 02 58 after the
        // stop.
        EXPECT_EQ(Take(), (Sent{"5E: 00 64 00", "5E: 00 00 00", "5E: 02 58 00"}));
        EXPECT_TRUE(Unit().pickMotor.running);
        EXPECT_EQ(Unit().pickMotor.speed, 600);
    });
    EXPECT_EQ(Take(), (Sent{kLampsOff, "5F: 00 00 00", "5E: 00 00 00"}))
        << "at close: the lamps, the third motor, the feed motor; the stopped main motor is left";
    // The snapshot after close confirms both motors stopped and the lamp bits back at 0.
    const SimVendorState v = Unit();
    EXPECT_FALSE(v.mainMotor.running);
    EXPECT_FALSE(v.pickMotor.running);
    EXPECT_EQ(v.ledBits, 0);
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(DconCheckTest, ItsButtonsOpenTheSensorFeedAndDoubleFeedDialogsWhileThePicturesGoOn)
{
    Open();
    // The analog and feed sensor dialogs are closed at once. The double-feed rule changes the
    // status while its child dialog is open and records whether the outer dialog's feed picture
    // still follows.
    driver.OnModal(IDD_ANALOG, [this](CDialog& d) { driver.Click(d, IDC_ANALOG_CLOSE); });
    driver.OnModal(IDD_FEED_SENSOR_ADJUSTMENT, [this](CDialog& d) { driver.Click(d, IDC_FS_CLOSE); });
    CDCONCheckDlg* outer = nullptr;
    bool followed = false;
    driver.OnModal(IDD_INFRARED_DFD, [&](CDialog& d) {
        SetStatus(0x01000000);
        followed = Shows(*outer, {{IDC_DCON_FEED, IDB_DCON_FEED_SET}});
        driver.Click(d, IDC_DFD_CLOSE);
    });
    Run([&](CDCONCheckDlg& dlg) {
        outer = &dlg;
        driver.Click(dlg, IDC_DCON_USS);
        // The double-feed button is hidden on this product, as the first test checks, so it is
        // reached by sending WM_COMMAND. The analog command is sent the same way.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DCON_ANALOG, BN_CLICKED), 0);
        driver.Click(dlg, IDC_DCON_FEED_SENSOR);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DCON_DFD, BN_CLICKED), 0);
    });
    // IDD_ANALOG opens twice: once from the USS button and once from the analog command.
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_DCON_CHECK, IDD_ANALOG, IDD_ANALOG,
                                                         IDD_FEED_SENSOR_ADJUSTMENT, IDD_INFRARED_DFD}));
    EXPECT_TRUE(followed) << "the check's timer and thread go on under a child";
}

TEST_F(DconCheckTest, AChataCountIsKeptInTheSectionOfTheCaption)
{
    Open();
    // The profile section matches the dialog caption "Dcon Check", and a count of 2 replaces the
    // default.
    SetProfileInt("Dcon Check", "Chata Count", 2);
    std::vector<int> averages;
    Run<CDconAverageDlg>([&](CDCONCheckDlg& dlg) {
        for (BYTE level : {10, 20, 60})
        {
            {
                std::lock_guard<std::recursive_mutex> lock(device->Mutex());
                SimVendorOf(*device).adValues[1] = level;
            }
            // With a window of two reads, 10 gives 10, 20 gives (10+20)/2 = 15, and 60 gives
            // (20+60)/2 = 40, because the first read has dropped out.
            averages.push_back(static_cast<CDconAverageDlg&>(dlg).AverageAdChannel1());
        }
    });
    // The stored count, not the default of 10, decides how many reads the mean keeps.
    EXPECT_EQ(averages, (std::vector<int>{10, 15, 40}));
    DWORD value = 0;
    // Reading the count back shows the dialog left the stored 2 as it was.
    ASSERT_TRUE(GetProfileInt("Dcon Check", "Chata Count", &value));
    EXPECT_EQ(value, 2u);
}

TEST_F(DconCheckTest, ClosingWhileTheStatusReadIsHeldLeavesNoThreadAndEverythingOff)
{
    Open();
    // A first open and close brings up any threads that outlive the dialog, so the census taken
    // next counts only threads the second run starts.
    Run([&](CDCONCheckDlg& dlg) { ASSERT_TRUE(Shows(dlg, {{IDC_DCON_FEED, IDB_DCON_FEED_CLEAR}})); });
    const ThreadCensus before;
    std::optional<SimCommandHold> hold;
    std::thread releaser;
    Run([&](CDCONCheckDlg& dlg) {
        driver.Click(dlg, IDC_DCON_MAIN_START);
        driver.Click(dlg, IDC_DCON_FEED_START);
        driver.Click(dlg, IDC_DCON_LAMP2);
        driver.Click(dlg, IDC_DCON_BACK);
        ASSERT_TRUE(Unit().mainMotor.running);
        // Holds the next status read, vendor 0xFF with 0x52, for up to 3000 ms, then waits until
        // the dialog's reader is stuck inside it.
        hold.emplace(*device, 0xFF, 0x52, 3000);
        ASSERT_TRUE(driver.PumpUntil([&] { return hold->HeldCount() == 1; }, 3000));
        EXPECT_FALSE(before.Newcomers().empty()) << "the status reader runs";
        // The commands at close wait behind the held read; the unit answers a little later.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            hold->Release();
        });
        // Clears the records, so after close only the commands sent while closing remain.
        Take();
    });
    releaser.join();
    // Exactly one read was held, so the reader did not issue another read after the release.
    EXPECT_EQ(hold->HeldCount(), 1);
    const Sent sent = Take();
    // Unlike the earlier close, the main motor is running here, so it is stopped last after the
    // lamps, the third motor and the feed motor.
    EXPECT_EQ(Sent(sent.end() - 4, sent.end()), (Sent{kLampsOff, "5F: 00 00 00", "5E: 00 00 00", "50: 00 00 00"}));
    // An empty result means no thread that appeared after the census is still alive within 10
    // seconds of closing.
    EXPECT_EQ(before.NewcomersLeftAfter(std::chrono::seconds(10)), "");
    const SimVendorState v = Unit();
    EXPECT_FALSE(v.mainMotor.running);
    EXPECT_FALSE(v.pickMotor.running);
    EXPECT_EQ(v.ledBits, 0);
}
