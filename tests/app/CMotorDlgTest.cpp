// The mechanism test dialog on an open simulated scanner, run as the main dialog runs it.
#include "AppFixture.h"
#include "CMotorDlg.h"
#include "CZeltoToolDlg.h"
#include "LocDialog.h"
#include "SimVendorState.h"
#include "VendorRecords.h"
#include "resource.h"

namespace
{
using Sent = std::vector<std::string>;

// Opens the mechanism dialog against the simulator, clicks and scrolls its controls, and compares
// the vendor command texts the simulator recorded with the expected ones. Take collects those
// texts in batches, and kJogStop and JogStart give the two jog texts. Run adds a Cancel click
// after each step, so every run ends through Cancel, and the batch taken after the run shows what
// closing sent. Unit copies the simulated unit's state, and ExpectAllOff checks that the main
// motor, the jog, the actuators and the app's actuator shadow are all off once the dialog is gone.
const char kJogStop[] = "5E: 12 00 00 00 00 00 00 01";

std::string JogStart(int speed)
{
    char text[48];
    // The speed goes in as two bytes, high first: 401 is 0x0191, giving 5E: 11 00 01 91 00 00 00
    // 01.
    std::snprintf(text, sizeof text, "5E: 11 00 %02X %02X 00 00 00 01", speed >> 8, speed & 0xFF);
    return text;
}

class MotorDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // Switches the three low actuator bits off so each test starts with them off. ClearRecords
        // comes after it, so this command is in no batch.
        app->m_Scanner.SetActuatorBits(0x07, FALSE);
        device->ClearRecords();
    }
    void Run(std::function<void(CDialog&)> step)
    {
        // Cancel is clicked after the step, so every run's modal result must be IDCANCEL.
        driver.OnModal(IDD_MECHA, [step, this](CDialog& dlg) {
            step(dlg);
            driver.Click(dlg, IDCANCEL);
        });
        CMotorDlg dlg;
        EXPECT_EQ(LocDoModal(dlg, IDD_MECHA), IDCANCEL);
        EXPECT_TRUE(driver.Failures().empty());
    }
    // The commands since the last call.
    Sent Take()
    {
        Sent sent = VendorCommandsSent(*device);
        device->ClearRecords();
        return sent;
    }
    SimVendorState Unit()
    {
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        return SimVendorOf(*device);
    }
    void ExpectAllOff()
    {
        const SimVendorState v = Unit();
        EXPECT_FALSE(v.mainMotor.running);
        EXPECT_FALSE(v.jogRunning);
        EXPECT_EQ(v.actuators, 0);
        EXPECT_EQ(CScanner::GetActuatorShadow(), 0);
    }
};

const SimSense kHardwareError{4, 0x44, 0x00};
} // namespace

TEST_F(MotorDlgTest, EveryButtonReachesTheUnitAndClosingSwitchesEverythingOff)
{
    Run([&](CDialog& dlg) {
        EXPECT_EQ(Take(), Sent{}) << "opening sends nothing";
        // The jog bar and its speed text both start at 400.
        EXPECT_EQ(driver.GetPos(driver.Item(dlg, IDC_MECHA_JOG_BAR)), 400);
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_JOG_SPEED), "400");

        // Start sends 50: 00 C8 01 and relabels the button, and stop sends 50: 00 00 00.
        driver.Click(dlg, IDC_MECHA_MAIN_MOTOR);
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_MAIN_MOTOR), "&Stop");
        EXPECT_EQ(Take(), Sent{"50: 00 C8 01"});
        driver.Click(dlg, IDC_MECHA_MAIN_MOTOR);
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_MAIN_MOTOR), "&Start");
        EXPECT_EQ(Take(), Sent{"50: 00 00 00"});
        // Started again and left running, so the close below must stop it.
        driver.Click(dlg, IDC_MECHA_MAIN_MOTOR);
        EXPECT_TRUE(Unit().mainMotor.running);

        // Each 5F command carries the whole set of parts now on. It grows 04, 06, 07 as the three
        // switch on, drops to 05 when the shutter goes off and returns to 07. The main motor start
        // from the click before is in the same batch.
        driver.Click(dlg, IDC_MECHA_FLAPPER);
        driver.Click(dlg, IDC_MECHA_SHUTTER);
        driver.Click(dlg, IDC_MECHA_CLUTCH);
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_FLAPPER), "&Flapper Off");
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_SHUTTER), "Shu&tter Off");
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_CLUTCH), "Cl&utch Off");
        EXPECT_EQ(Take(), (Sent{"50: 00 C8 01", "5F: 04", "5F: 06", "5F: 07"}));
        driver.Click(dlg, IDC_MECHA_SHUTTER);
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_SHUTTER), "Shu&tter On");
        driver.Click(dlg, IDC_MECHA_SHUTTER);
        EXPECT_EQ(Take(), (Sent{"5F: 05", "5F: 07"}));

        // Each bar move restarts the jog at the new position: the first with only a start, later
        // ones with a stop first.
        driver.Scroll(dlg, IDC_MECHA_JOG_BAR, SB_LINERIGHT);
        EXPECT_EQ(Take(), Sent{JogStart(401)}) << "no stop before the first start";
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_JOG_SPEED), "401");
        driver.Scroll(dlg, IDC_MECHA_JOG_BAR, SB_LINERIGHT);
        EXPECT_EQ(Take(), (Sent{kJogStop, JogStart(402)}));
        driver.Click(dlg, IDC_MECHA_JOG_STOP);
        driver.Click(dlg, IDC_MECHA_JOG_STOP);
        EXPECT_EQ(Take(), Sent{kJogStop}) << "a second stop with nothing running sends nothing";
        EXPECT_FALSE(Unit().jogRunning);

        // Moving left restarts the jog at 401 even after a stop.
        driver.Scroll(dlg, IDC_MECHA_JOG_BAR, SB_LINELEFT);
        EXPECT_TRUE(Unit().jogRunning);
        EXPECT_EQ(Unit().jogSpeed, 401);
        // Emptied so the batch after Run holds only what closing sent.
        Take();
    });
    // The 5F byte falls 03, 01, 00 as the three parts switch off.
    EXPECT_EQ(Take(), (Sent{kJogStop, "5F: 03", "5F: 01", "5F: 00", "50: 00 00 00"}))
        << "the jog first, then the parts in reverse order of the dialog's members";
    ExpectAllOff();
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(MotorDlgTest, TheJogBarMovesWithinItsRangeAndRestartsAtTheNewSpeed)
{
    struct Move
    {
        int code;
        int pos;
        int expected;
    };
    // The bar runs from 400 to 2000, and a page is 160. A line left at 400 stays there, and a page
    // right from 1900 stops at 2000. Every move, even one that leaves the position unchanged,
    // leaves the jog running at the position's speed.
    const Move moves[] = {
        {SB_LINELEFT, 0, 400},    {SB_PAGERIGHT, 0, 560},       {SB_PAGELEFT, 0, 400},
        {SB_THUMBTRACK, 1900, 1900}, {SB_PAGERIGHT, 0, 2000}, {SB_LINERIGHT, 0, 2000},
        {SB_LEFT, 0, 400},        {SB_RIGHT, 0, 2000},          {SB_THUMBPOSITION, 1234, 1234},
    };
    Run([&](CDialog& dlg) {
        const HWND bar = driver.Item(dlg, IDC_MECHA_JOG_BAR);
        for (const Move& m : moves)
        {
            SCOPED_TRACE("code " + std::to_string(m.code) + " to " + std::to_string(m.expected));
            driver.Scroll(bar, m.code, m.pos);
            // A drag is followed by the release position, as a thumb drag sends it, and the checks
            // come after both.
            if (m.code == SB_THUMBTRACK)
                driver.Scroll(bar, SB_THUMBPOSITION, m.pos);
            EXPECT_EQ(driver.GetPos(bar), m.expected);
            EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_JOG_SPEED), std::to_string(m.expected));
            const SimVendorState v = Unit();
            EXPECT_TRUE(v.jogRunning);
            EXPECT_EQ(v.jogSpeed, m.expected);
        }
    });
    ExpectAllOff();
}

TEST_F(MotorDlgTest, RefusedCommandsShowNoMessageAndCloseStillSwitchesOff)
{
    Run([&](CDialog& dlg) {
        // Fails the next 5E command once, so the jog start below is refused and its record ends in
        // !.
        device->FailNext(0xFF, 1, kHardwareError, 0x5E);
        driver.Scroll(dlg, IDC_MECHA_JOG_BAR, SB_LINERIGHT);
        EXPECT_EQ(Take(), Sent{JogStart(401) + " !"});
        driver.Click(dlg, IDC_MECHA_JOG_STOP);
        EXPECT_EQ(Take(), Sent{}) << "the refused start did not count as running";

        // The main motor start is refused the same way, yet the button still turns to &Stop, and
        // closing later sends the stop anyway.
        device->FailNext(0xFF, 1, kHardwareError, 0x50);
        driver.Click(dlg, IDC_MECHA_MAIN_MOTOR);
        EXPECT_EQ(driver.GetText(dlg, IDC_MECHA_MAIN_MOTOR), "&Stop");

        driver.Click(dlg, IDC_MECHA_CLUTCH);
        driver.Click(dlg, IDC_MECHA_SHUTTER);
        Take();
    });
    // The clutch and then the shutter were on, so closing sends 01 then 00, with no jog stop
    // because the jog never ran.
    EXPECT_EQ(Take(), (Sent{"5F: 01", "5F: 00", "50: 00 00 00"}))
        << "shutter, clutch, and the main motor whose start was refused";
    ExpectAllOff();
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(MotorDlgTest, ClosingByTheTitleBarWithOnlySwitchesOnSendsNoMotorCommand)
{
    // A title bar close that does not go through Run. Only the clutch and shutter are on, so
    // closing sends two 5F commands and no 50 or 5E.
    driver.OnModal(IDD_MECHA, [this](CDialog& dlg) {
        driver.Click(dlg, IDC_MECHA_CLUTCH);
        driver.Click(dlg, IDC_MECHA_SHUTTER);
        Take();
        driver.Close(dlg.m_hWnd);
    });
    {
        // The braces end the dialog object before the checks, so anything it sends while being
        // destroyed is in the batch.
        CMotorDlg dlg;
        EXPECT_EQ(LocDoModal(dlg, IDD_MECHA), IDCANCEL);
    }
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_EQ(Take(), (Sent{"5F: 01", "5F: 00"}));
    ExpectAllOff();
}

TEST_F(MotorDlgTest, TheMainDialogsMechaCommandOpensIt)
{
    driver.OnModal(IDD_ZELTOTOOL_DIALOG, [this](CDialog& dlg) {
        // The command is sent as a message rather than a click.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MECHA, BN_CLICKED), 0);
        driver.Click(dlg, IDC_CLOSE);
    });
    driver.OnModal(IDD_MECHA, [this](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg.m_hWnd), "Mecha");
        // The motor started here must be stopped when Cancel closes the dialog, which ExpectAllOff
        // checks.
        driver.Click(dlg, IDC_MECHA_MAIN_MOTOR);
        driver.Click(dlg, IDCANCEL);
    });
    CZeltoToolDlg dlg;
    LocDoModal(dlg, IDD_ZELTOTOOL_DIALOG);
    EXPECT_EQ(driver.OpenedDialogs(), (std::vector<UINT>{IDD_ZELTOTOOL_DIALOG, IDD_MECHA}));
    EXPECT_TRUE(driver.Failures().empty());
    ExpectAllOff();
}
