// The test dialog on the simulated scanner: restarts and reopens, single commands, the serial
// number, the factory scale, the double-feed block and the serial EEPROM.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "AppFixture.h"
#include "CCmdError.h"
#include "CTestDlg.h"
#include "LocDialog.h"
#include "SimEeprom.h"
#include "SimFaults.h"
#include "SimMemory.h"
#include "SimStatusState.h"
#include "WinTime.h"
#include "resource.h"

namespace
{
// Sense triple passed to FailNext for every command failure injected in this file.
const SimSense kNotReady{2, 0x04, 0x00};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which the
// size assertions then catch.
std::vector<BYTE> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test opens the simulated unit by name, then drives one CTestDlg per Run call through a
// modal rule registered once in SetUp.
class TestDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        driver.SetModalTimeout(20000);
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // This rule stays for the whole test. Each time the test dialog appears, it runs whatever
        // m_step holds and then clicks Close, so every Run ends its dialog.
        driver.OnModal(IDD_TEST, [this](CDialog& dlg) {
            m_step(dlg);
            driver.Click(dlg, IDC_TEST_CLOSE);
        });
    }
    void Run(std::function<void(CDialog&)> step)
    {
        // Must be set before the dialog opens, because the modal rule reads m_step when the dialog
        // appears. A later Run replaces the step for the next dialog.
        m_step = step;
        CTestDlg dlg;
        LocDoModal(dlg, IDD_TEST);
        // Driver failures collected during the modal loop, such as a timeout, are checked once it
        // returns.
        EXPECT_TRUE(driver.Failures().empty());
    }
    void SavePath(const std::string& path)
    {
        // Every later file dialog is answered with this path, whatever it asks for.
        driver.AnswerFileDialog([](const SxhFileDialogInfo&) { return true; }, path);
    }
    // Probes the open unit with one unit-ready command: true when it answers, false when the
    // command throws.
    bool UnitAnswers()
    {
        try
        {
            app->m_Scanner.TestUnitReady();
            return true;
        }
        catch (CCmdError* e)
        {
            // The command error is thrown by pointer, so the catcher owns it and deletes it.
            delete e;
            return false;
        }
    }
    std::string LastBox() const
    {
        // Gives an empty string when no message box has been shown yet.
        return driver.MessageBoxes().empty() ? std::string() : driver.MessageBoxes().back().text;
    }

    std::function<void(CDialog&)> m_step;
};
} // namespace

TEST_F(TestDlgTest, OpensWithTheSerialNumberAndTheFactoryScale)
{
    {
        // Store edits are made under the device mutex. The lock is released before Run so the
        // dialog's commands can reach the unit.
        std::lock_guard<std::recursive_mutex> lock(device->Mutex());
        std::vector<BYTE>& page = device->Store().EditBlob("service.data", 128);
        std::memcpy(&page[108], "SN0123456789ABCD", 16); // all 16 bytes, no terminator
        device->Store().SetInt("scale.factory", 33000);
    }
    Run([&](CDialog& dlg) {
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SERIAL), "SN0123456789ABCD");
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SCALE), "33000");
        // 33000 is 0x80E8, shown in lower-case hex without a prefix.
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SCALE_HEX), "80e8");

        driver.SetText(dlg, IDC_TEST_SERIAL, "ABCDEFGHIJKLMNOPQRST");
        driver.Click(dlg, IDC_TEST_SERIAL_SET);
        const std::vector<BYTE> page = ServicePage();
        // Twenty characters were typed, but only the first 15 are stored and the sixteenth byte
        // becomes a terminator.
        EXPECT_EQ(std::string(page.begin() + 108, page.begin() + 124), std::string("ABCDEFGHIJKLMNO\0", 16));
        driver.SetText(dlg, IDC_TEST_SERIAL, "");
        driver.Click(dlg, IDC_TEST_SERIAL_GET);
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SERIAL), "ABCDEFGHIJKLMNO");

        // "Get" drops its error and keeps the text; "Set" tells its error and writes nothing.
        device->FailNext(0x28, 1, kNotReady, 0x8C);
        driver.Click(dlg, IDC_TEST_SERIAL_GET);
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SERIAL), "ABCDEFGHIJKLMNO");
        EXPECT_TRUE(driver.MessageBoxes().empty());
        device->FailNext(0x28, 1, kNotReady, 0x8C);
        driver.SetText(dlg, IDC_TEST_SERIAL, "OTHER");
        driver.Click(dlg, IDC_TEST_SERIAL_SET);
        EXPECT_EQ(driver.MessageBoxes().size(), 1u);
        // Compared with the page read after the successful Set, so a failed Set must leave all 128
        // bytes as they were.
        EXPECT_EQ(ServicePage(), page);
    });
}

TEST_F(TestDlgTest, TheScaleIsWrittenOnlyWithinItsRange)
{
    struct Case
    {
        const char* typed;
        int stored; // -1: refused, the unit keeps 32768
    } cases[] = {{"31783", -1}, {"31784", 31784}, {"33752", 33752}, {"33753", -1}, {"98304", -1}, {"-1", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Reset before each case, so a refusal shows as an unchanged 32768.
        device->Store().SetInt("scale.factory", 32768);
        // Counts the boxes before the dialog, so each case checks only the boxes it adds.
        const size_t boxes = driver.MessageBoxes().size();
        Run([&](CDialog& dlg) {
            driver.SetText(dlg, IDC_TEST_SCALE, c.typed);
            driver.Click(dlg, IDC_TEST_SCALE_SET);
            const int now = int(device->Store().GetInt("scale.factory", 0));
            EXPECT_EQ(now, c.stored < 0 ? 32768 : c.stored);
            EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SCALE), std::to_string(now)) << "read back";
            EXPECT_EQ(driver.GetText(dlg, IDC_TEST_SCALE_HEX), "8000") << "the hex edit is not updated";
        });
        // A refused value adds exactly one box with the range text; an accepted value adds none.
        if (c.stored < 0)
        {
            ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(LastBox(), std::string("Didn't set ") + c.typed + ". You Can Set from 31784 to 33752.");
        }
        else
            EXPECT_EQ(driver.MessageBoxes().size(), boxes);
    }
}

TEST_F(TestDlgTest, SingleCommandsShowTheirAnswersAndTheirErrors)
{
    Run([&](CDialog& dlg) {
        driver.Click(dlg, IDC_TEST_TUR);
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_TUR_RESULT), "OK");
        driver.Click(dlg, IDC_TEST_INQUIRY);
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_INQUIRY_RESULT).substr(0, 5), "MORVA");
        EXPECT_NE(driver.GetText(dlg, IDC_TEST_INQUIRY_RESULT).find("SX-H480"), std::string::npos);

        device->FailNext(0x00, 1, kNotReady);
        driver.Click(dlg, IDC_TEST_TUR);
        EXPECT_EQ(driver.GetText(dlg, IDC_TEST_TUR_RESULT), "") << "cleared before the command";
        ASSERT_EQ(driver.MessageBoxes().size(), 1u);
        // Command errors appear in a topmost box with an empty caption.
        EXPECT_EQ(driver.MessageBoxes()[0].caption, "");
        EXPECT_TRUE(driver.MessageBoxes()[0].type & MB_TOPMOST);

        // Timed reads: none sent for a count of 0; a typed size beyond the range is bounded.
        SimResetCommandCounts(*device);
        driver.SetText(dlg, IDC_TEST_READ_SIZE, "16");
        driver.SetText(dlg, IDC_TEST_READ_COUNT, "0");
        driver.Click(dlg, IDC_TEST_READ_BUFFER);
        // A count of 0 sends no read but still reports an elapsed time of 0 ms.
        EXPECT_EQ(SimCommandCount(*device, 0x3B), 0u);
        EXPECT_EQ(driver.MessageBoxes().back().caption, "ReadBuffer 16[Bytes] x 0");
        EXPECT_EQ(LastBox(), "0 [msec]");
        driver.SetText(dlg, IDC_TEST_READ_SIZE, "4294967295");
        driver.SetText(dlg, IDC_TEST_READ_COUNT, "3");
        driver.Click(dlg, IDC_TEST_READ_BUFFER);
        EXPECT_EQ(SimCommandCount(*device, 0x3B), 3u);
        // The typed 4294967295 is held to 2097152 bytes per read, and the count of 3 sends exactly
        // three reads.
        EXPECT_EQ(driver.MessageBoxes().back().caption, "ReadBuffer 2097152[Bytes] x 3");
        EXPECT_NE(LastBox().find(" [msec]"), std::string::npos);
    });
}

TEST_F(TestDlgTest, TheBlinkStateOutlivesTheDialogAndFlipsEvenWhenTheCommandFails)
{
    // The state may be either way when the test starts: it belongs to the process.
    Run([&](CDialog& dlg) { driver.Click(dlg, IDC_TEST_BLINK); });
    // The LED after the first blink is the baseline, since the starting state is unknown.
    const BYTE first = SimStatusOf(*device).powerLed;
    Run([&](CDialog& dlg) { driver.Click(dlg, IDC_TEST_BLINK); });
    const BYTE second = SimStatusOf(*device).powerLed;
    EXPECT_NE(second, first) << "a new dialog sends the opposite of the last";
    Run([&](CDialog& dlg) {
        // After the second run, the held state last sent the value now in second. This click flips
        // the held state and sends the other value, which fails, so the LED stays put. The next
        // click flips back and sends second's value again.
        device->FailNext(0x2A, 1, kNotReady);
        driver.Click(dlg, IDC_TEST_BLINK);
        EXPECT_EQ(SimStatusOf(*device).powerLed, second) << "the failed command changed nothing";
        driver.Click(dlg, IDC_TEST_BLINK);
        EXPECT_EQ(SimStatusOf(*device).powerLed, second) << "the state flipped anyway: blink again";
    });
    // A failed blink shows no message box.
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(TestDlgTest, ReselectTestCountsDownItsReopenTries)
{
    // Slow enough that the commands' own time does not blur the one-second tries.
    SxhSetTimeScaleForTest(0.1);
    // Each case sets how long the unit stays off the bus after the restart. firstLeft and lastLeft
    // bound the countdown shown once the button returns.
    struct Case
    {
        const char* name;
        DWORD absentMs;
        int firstLeft, lastLeft; // the countdown it ends on
        bool open;
    } cases[] = {{"back after 3 s", 3000, 9, 9, true}, {"back after 10 s", 10000, 8, 0, true},
                 {"never back", INFINITE, 0, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read by the simulator at the next restart.
        SimStatusOf(*device).restartAbsentMs = c.absentMs;
        Run([&](CDialog& dlg) {
            driver.Click(dlg, IDC_TEST_RESELECT_TEST);
            // The countdown edit holds the tries left when the unit came back or the count ran
            // out.
            const int left = std::stoi(driver.GetText(dlg, IDC_TEST_COUNTDOWN));
            EXPECT_LE(left, c.firstLeft);
            EXPECT_GE(left, c.lastLeft);
        });
        // Only the never-back case leaves the unit unanswered.
        EXPECT_EQ(UnitAnswers(), c.open);
        // Puts the unit back and reopens it, so the next case starts from an open unit.
        device->ReturnToBus();
        ASSERT_TRUE(app->m_Scanner.Open(0));
    }
    // One restart command per case, across three cases.
    EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 3u);
    EXPECT_TRUE(driver.MessageBoxes().empty()) << "no device is not an error";
}

TEST_F(TestDlgTest, RestartButtonsReopenInTheirMode)
{
    // The user answers a restart box once the unit is back on the bus.
    driver.ClearMessageBoxRules();
    driver.AnswerMessageBox(
        [this](const SxhMessageBoxInfo& box) {
            // Only the two restart boxes wait, so the reopen that follows the box finds the unit
            // on the bus. Any other box is answered at once.
            if (box.text == "boot" || box.text == "reset")
            {
                EXPECT_TRUE(driver.PumpUntil([this] { return device->IsPresent(); }, 10000)) << box.text;
            }
            return true;
        },
        IDOK);
    Run([&](CDialog& dlg) {
        // The 4-second forms reopen without a box, in boot mode or normal mode as the button says.
        driver.Click(dlg, IDC_TEST_BOOT_4SEC);
        EXPECT_TRUE(device->InBootMode());
        EXPECT_TRUE(app->m_Scanner.IsBootMode());
        EXPECT_TRUE(UnitAnswers());
        driver.Click(dlg, IDC_TEST_RESELECT_4SEC);
        EXPECT_FALSE(device->InBootMode());
        EXPECT_FALSE(app->m_Scanner.IsBootMode());
        EXPECT_TRUE(UnitAnswers());
        driver.Click(dlg, IDC_TEST_UNLOAD);
        EXPECT_EQ(LastBox(), "Unloaded");
        EXPECT_TRUE(UnitAnswers());

        // The waiting forms reopen once the user has answered their box.
        SimStatusOf(*device).restartAbsentMs = 1;
        driver.Click(dlg, IDC_TEST_BOOT_WAIT);
        EXPECT_EQ(LastBox(), "boot");
        EXPECT_TRUE(app->m_Scanner.IsBootMode());
        driver.Click(dlg, IDC_TEST_RESELECT_WAIT);
        EXPECT_EQ(LastBox(), "reset");
        EXPECT_FALSE(app->m_Scanner.IsBootMode());
        EXPECT_TRUE(UnitAnswers());

        // With a 2-second absence, the probe sends exactly one restart command and still finds the
        // unit afterwards.
        SimStatusOf(*device).restartAbsentMs = 2000;
        SimResetCommandCounts(*device);
        driver.Click(dlg, IDC_TEST_RESET_PROBE);
        EXPECT_EQ(SimCommandCount(*device, 0xFF, 0xC7), 1u);
        EXPECT_TRUE(UnitAnswers());
    });
    // The three boxes are Unloaded, boot and reset.
    EXPECT_EQ(driver.MessageBoxes().size(), 3u) << "no error on the way";
}

TEST_F(TestDlgTest, AUnitThatStaysAwayAfterARestartIsToldAsSuch)
{
    // The unit never returns, so the reopen after the restart fails.
    SimStatusOf(*device).restartAbsentMs = INFINITE;
    Run([&](CDialog& dlg) { driver.Click(dlg, IDC_TEST_RESELECT_4SEC); });
    ASSERT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(LastBox(), CScanner::kNotBackText);
    // Returns the unit and reopens it so the final probe can succeed.
    device->ReturnToBus();
    ASSERT_TRUE(app->m_Scanner.Open(0));
    EXPECT_TRUE(UnitAnswers());
}

TEST_F(TestDlgTest, DfdWaveSavesTheWholeBlockOverAnOlderFileAndNothingInBootMode)
{
    // The 3000-byte older file is larger than the 1024-byte block, so a save that did not truncate
    // would leave a tail.
    const std::string path = Scratch("wave.dat");
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(3000, 'x');
    }
    SavePath(path);
    Run([&](CDialog& dlg) {
        driver.Click(dlg, IDC_TEST_DFD_WAVE);
        const std::vector<BYTE> saved = FileBytes(path);
        ASSERT_EQ(saved.size(), 1024u) << "no stale tail of the older file";
        // At least one byte of the block must differ from the old filler.
        EXPECT_NE(std::count(saved.begin(), saved.end(), 'x'), 1024);

        // In boot mode the button neither sends a command nor asks for a file.
        app->m_Scanner.SetBootMode(TRUE);
        device->ClearRecords();
        const size_t pickers = driver.FileDialogs().size();
        driver.Click(dlg, IDC_TEST_DFD_WAVE);
        EXPECT_TRUE(device->Records().empty());
        EXPECT_EQ(driver.FileDialogs().size(), pickers);
        // Boot mode is cleared again so the dialog closes in normal mode.
        app->m_Scanner.SetBootMode(FALSE);
    });
}

TEST_F(TestDlgTest, SaveEepromWritesTheUnitsWordsHighByteFirst)
{
    // Each word gets a distinct high and low byte, so a swapped byte order shows in the saved
    // file; for example, word 1 is 0xA603.
    for (int i = 0; i < kSimEepromWords; ++i)
        SimSetEepromWord(*device, i, WORD(0xA500 + i * 0x0103));
    const std::string path = Scratch("eeprom.dat");
    SavePath(path);
    // GetTickCount is read around the whole dialog, so the elapsed time includes the EEPROM read.
    const DWORD start = GetTickCount();
    Run([&](CDialog& dlg) { driver.Click(dlg, IDC_TEST_SAVE_EEPROM); });
    // 128 words of 32 bit times at 20 ms, and 20 ms around each chip select.
    EXPECT_GE(GetTickCount() - start, 128u * (32 * 20 + 20)) << "the half clocks keep their 10 ms";
    const std::vector<BYTE> saved = FileBytes(path);
    // Two bytes per word.
    ASSERT_EQ(saved.size(), 256u);
    for (int i = 0; i < kSimEepromWords; ++i)
    {
        const WORD w = SimEepromWord(*device, i);
        ASSERT_EQ(saved[2 * i], BYTE(w >> 8)) << "word " << i;
        ASSERT_EQ(saved[2 * i + 1], BYTE(w)) << "word " << i;
    }
    const std::vector<UINT>& opened = driver.OpenedDialogs();
    // The read runs behind exactly one wait dialog.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), UINT(IDD_WAIT_DIALOG)), 1) << "read on a wait dialog";
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

TEST_F(TestDlgTest, AFailedEepromReadIsToldAndSavesNothing)
{
    const std::string path = Scratch("partial.dat");
    SavePath(path);
    // The read fails partway: its first register reads go through, a later one does not.
    SimFaultRule rule;
    rule.opcode = 0x3B;
    // The first 200 matching commands pass and a later one fails, so some register reads have
    // already succeeded.
    rule.skip = 200;
    rule.sense = SimSense::Of(2, 0x0400);
    SimAddFault(*device, rule);
    Run([&](CDialog& dlg) { driver.Click(dlg, IDC_TEST_SAVE_EEPROM); });
    struct stat st;
    // A failing stat means no file exists at the path.
    EXPECT_NE(stat(path.c_str(), &st), 0) << "no file of a partial image";
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
}

TEST_F(TestDlgTest, EraseEepromWritesFFUpwardsAndStopsAtAnError)
{
    Run([&](CDialog& dlg) {
        driver.Click(dlg, IDC_TEST_ERASE_EEPROM);
        // After the erase, the 256 bytes at this simulated address must all read 0xFF, written by
        // 256 commands, one per byte.
        std::vector<BYTE> ram(256);
        ASSERT_TRUE(SimMemoryRead(*device, 0x30018DE8, ram.data(), 256));
        EXPECT_EQ(std::count(ram.begin(), ram.end(), 0xFF), 256);
        EXPECT_EQ(SimCommandCount(*device, 0x3C), 256u);

        SimResetCommandCounts(*device);
        // The first erase write fails, and no further writes are sent.
        device->FailNext(0x3C, 1, kNotReady);
        driver.Click(dlg, IDC_TEST_ERASE_EEPROM);
        EXPECT_EQ(SimCommandCount(*device, 0x3C), 1u) << "the loop stops at the error";
        EXPECT_EQ(driver.MessageBoxes().size(), 1u);
    });
}
