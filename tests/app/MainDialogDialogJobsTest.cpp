// The main dialog's bench dialogs, its TIFF test scan and its board check, against the simulated unit.
#include <filesystem>
#include <functional>

#include "../common/ImageFileReaders.h"
#include "MainDialogFixture.h"
#include "CPspFirmwareVersionCheckDlg.h"
#include "CPspUssCheckDlg.h"
#include "CZeltoToolDlg.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "resource.h"

namespace fs = std::filesystem;
using namespace imgtest;

namespace
{
// Profile section where the TIFF scan remembers its path. It is also the caption expected on the
// scan's error box.
const char kSection[] = "SXH480 Tool";
// Default passed to GetProfileString, so a value never written reads as this marker rather than an
// empty string.
const char kNoValue[] = "<none>";

// Fixture that runs the main dialog in a scratch working folder and under its own registry key.
class MainDialogDialogJobsTest : public MainDialogTest
{
protected:
    // Saves the working folder and moves into scratch "cwd". TearDown moves back.
    void SetUp() override
    {
        m_oldCwd = fs::current_path();
        fs::create_directories(Scratch("cwd"));
        // The test scan leaves its bitmaps in the current folder.
        fs::current_path(Scratch("cwd"));
    }
    void TearDown() override { fs::current_path(m_oldCwd); }

    // The key is set before the base Open, so the dialog's profile reads and writes go under it.
    void Open(int level, const char* product = "SX-H480") override
    {
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        MainDialogTest::Open(level, product);
    }
    // Sends the click notification as a WM_COMMAND with lParam 0. This reaches handlers whose
    // buttons are hidden at the given level.
    static void Command(CDialog& dlg, int id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The path the TIFF scan last remembered, or kNoValue if none.
    std::string TabrinFile() { return std::string(app->GetProfileString(kSection, "TabrinFile", kNoValue)); }

private:
    fs::path m_oldCwd;
};

TEST_F(MainDialogDialogJobsTest, EachBenchDialogOpensFromItsButtonOrCommandAndCloses)
{
    const struct
    {
        int level;
        int id;
        UINT dialog;
        bool button; // a visible button, else a command sent to the dialog
        bool box = false; // the job ends with a message box of its own
    } rows[] = {
        {6, IDC_TEST, IDD_TEST, true},
        {5, IDC_TEST_SCAN, IDD_TABRIN_SETTING, true},
        {1, IDC_MANUAL_ADJUST, IDD_SCALING_CONTROL, true},
        {6, IDC_IMPRINT_REGISTRATION, IDD_IMPRINTER_RESIST, false},
        {6, IDC_SLEEP, IDD_SET_SLEEP_MODE, false},
        {6, IDC_MAXIMUM_DOCUMENT_SIZE, IDD_MAX_DOCUMENT_SIZE, false},
        {1, IDC_ABOUT, IDD_ABOUTBOX, true},
        {6, IDC_SERIAL_NO, IDD_SERIAL_NUMBER, false},
        // The runner ends by itself: the sensor check passes, the double-feed step finds no sheet.
        {6, IDC_ANAPRO_ADJUSTMENT, IDD_ADJUSTMENT, false},
        {6, IDC_DFD_ADJUSTMENT, IDD_ADJUSTMENT, false, true},
    };
    // Each job's dialog is closed as soon as it appears, so every job returns to the main dialog.
    for (const auto& r : rows)
        driver.OnModal(r.dialog, [&](CDialog& dlg) { driver.Close(dlg.m_hWnd); });
    for (const auto& r : rows)
    {
        SCOPED_TRACE("id " + std::to_string(r.id));
        // Reopened at the row's level, because which buttons are visible depends on the level.
        Reopen(r.level);
        // Only the dialogs this row opens are compared.
        const size_t before = driver.OpenedDialogs().size();
        Run([&](CDialog& dlg) {
            // A button must be visible exactly when the row says so. Hidden ones are still reached
            // by Command.
            EXPECT_EQ(driver.IsVisible(dlg, r.id), r.button);
            if (r.button)
                EXPECT_TRUE(driver.Click(dlg, r.id));
            else
                Command(dlg, r.id);
        });
        const std::vector<UINT> seen(driver.OpenedDialogs().begin() + before, driver.OpenedDialogs().end());
        // The main dialog, then the job's dialog alone.
        std::vector<UINT> expected{IDD_ZELTOTOOL_DIALOG, r.dialog};
        // The driver lists the job's closing message box as 0.
        if (r.box)
            expected.push_back(0);
        EXPECT_EQ(seen, expected);
    }
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

// "&Firm Load..." starts by asking for the S-record file; a Cancel there ends the job.
TEST_F(MainDialogDialogJobsTest, FirmLoadAsksForItsFileFirst)
{
    Open(1);
    // Every file dialog is answered with an empty path, which ends the job as a Cancel does.
    driver.AnswerFileDialog([](const SxhFileDialogInfo&) { return true; }, "");
    Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_FIRM_LOAD)); });
    // One dialog only: nothing else opens after the cancel.
    ASSERT_EQ(driver.FileDialogs().size(), 1u);
    EXPECT_TRUE(driver.FileDialogs()[0].open);
    // rfind at position 0 is a starts-with test on the filter string.
    EXPECT_EQ(driver.FileDialogs()[0].filter.rfind("MOT File(*.MOT)|*.mot", 0), 0u) << driver.FileDialogs()[0].filter;
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogDialogJobsTest, TiffScanGoesToTheChosenFileAndRemembersIt)
{
    // The written file is checked with tiffinfo below, so the test needs that tool.
    IMGTEST_REQUIRE_TOOL(tiffinfo, "tiffinfo");
    Open(6);
    CScannerZelto& s = app->m_Scanner;
    // Scan settings for all three runs. The checks below expect 16 bits per sample and a width of
    // GetMaxPixels.
    s.byScanFormat = 16;
    s.nComposition = 2;
    s.wChannels = 1;
    s.wXResolution = 150;
    const std::string tiff = Scratch("job.tif");
    bool choose = false;
    // While choose is false the first answer applies and returns an empty path (Cancel). Once it
    // is true, the second returns the TIFF path.
    driver.AnswerFileDialog([&](const SxhFileDialogInfo&) { return !choose; }, "");
    driver.AnswerFileDialog([&](const SxhFileDialogInfo&) { return choose; }, tiff);
    // Counts runner dialogs; each real scan opens one.
    int runners = 0;
    driver.OnModal(IDD_ADJUSTMENT, [&](CDialog&) { ++runners; });

    // Cancel in the file dialog: nothing runs and nothing is remembered.
    Run([&](CDialog& dlg) { Command(dlg, IDC_TIFF_ADJUSTMENT); });
    ASSERT_EQ(driver.FileDialogs().size(), 1u);
    {
        const SxhFileDialogInfo& picker = driver.FileDialogs()[0];
        // A save dialog, not an open dialog.
        EXPECT_FALSE(picker.open);
        EXPECT_EQ(picker.defExt, "tif");
        EXPECT_EQ(picker.initialFile, "");
        EXPECT_EQ(picker.filter.rfind("Tiff File(*.TIF)|*.tif|All Files(*.*)|*.*", 0), 0u) << picker.filter;
        EXPECT_TRUE(picker.flags & OFN_HIDEREADONLY);
        EXPECT_EQ(picker.owner, m_hMain);
    }
    EXPECT_EQ(runners, 0);
    EXPECT_EQ(TabrinFile(), kNoValue);
    // No command with this opcode reached the unit, so no scan started.
    EXPECT_EQ(SimCommandCount(*device, 0x1B), 0u);

    // A chosen file: the runner scans into it and the path is kept in the dialog's own section.
    choose = true;
    // One white sheet, fed by the scan.
    SimPaperOf(*device).AddSheets(SimSheet::White());
    // A good scan adds no message box.
    const size_t boxes = driver.MessageBoxes().size();
    Run([&](CDialog& dlg) { Command(dlg, IDC_TIFF_ADJUSTMENT); });
    EXPECT_EQ(runners, 1);
    EXPECT_EQ(driver.MessageBoxes().size(), boxes) << driver.MessageBoxes().back().text;
    EXPECT_EQ(TabrinFile(), tiff);
    // The same name under the empty section must stay unset.
    EXPECT_EQ(std::string(app->GetProfileString("", "TabrinFile", kNoValue)), kNoValue)
        << "the test scan panel's own value stays apart";
    ASSERT_TRUE(fs::exists(tiff));
    const RunResult info = RunTool(tiffinfo + " " + Quote(tiff));
    EXPECT_EQ(info.status, 0) << info.out;
    // The TIFF's width must equal the scanner's maximum pixel count for the settings above.
    EXPECT_NE(info.out.find("Image Width: " + std::to_string(s.GetMaxPixels())), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Bits/Sample: 16"), std::string::npos) << info.out;

    // A failing scan: its text once, over the main dialog, and the last path proposed.
    SimPaperOf(*device).AddSheets(SimSheet::White());
    SimFaultRule scan;
    scan.opcode = 0x1B;
    scan.sense = SimSense::Of(4, 0x4400);
    // The returned id is used below to count how often the rule hit.
    const int rule = SimAddFault(*device, scan);
    Run([&](CDialog& dlg) { Command(dlg, IDC_TIFF_ADJUSTMENT); });
    EXPECT_EQ(SimFaultHits(*device, rule), 1);
    EXPECT_EQ(runners, 2);
    ASSERT_EQ(driver.FileDialogs().size(), 3u);
    // The third dialog proposes the path remembered by the good scan.
    EXPECT_EQ(driver.FileDialogs()[2].initialFile, tiff);
    ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
    const auto& box = driver.MessageBoxes().back();
    EXPECT_EQ(box.text, "Scanner hardware problem.") << "the text of the unit's hardware error";
    EXPECT_EQ(box.caption, kSection);
    EXPECT_EQ(box.owner, m_hMain);
    // The error is shown from the dialog's thread, not the worker's.
    EXPECT_FALSE(box.fromWorker);
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}

TEST_F(MainDialogDialogJobsTest, BoardCheckRunsTheWizardWithTheUltrasonicPageOnlyWhenTheVitalDataSaysSo)
{
    // A healthy unit gets six wizard pages, the ultrasonic one included. A failed vital data read
    // leaves five.
    const struct
    {
        const char* what;
        bool inquiryFails;
        int pages;
    } cases[] = {
        {"healthy unit", false, 6},
        {"vital data cannot be read", true, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reopen(6);
        int rule = -1;
        if (c.inquiryFails)
        {
            SimFaultRule vpd;
            vpd.opcode = 0x12;
            // Pairs of CDB position and value, so only the inquiry with these bytes fails and
            // other inquiries pass.
            vpd.cdbBytes = {{2, 0xF0}, {4, 0x30}};
            vpd.sense = SimSense::Of(5, 0x2400);
            rule = SimAddFault(*device, vpd);
        }
        const size_t boxes = driver.MessageBoxes().size();
        // -1 starting values make a hook that never ran show up as a mismatch.
        int pages = -1, ussPages = 0, ussPresent = -1;
        bool mainWindow = true;
        std::string title = "?";
        DWORD drainsAtClose = 0;
        driver.OnPropertySheet([&](CPropertySheet& sheet) {
            pages = sheet.GetPageCount();
            for (int i = 0; i < pages; i++)
                if (dynamic_cast<CPspUssCheckDlg*>(sheet.GetPage(i)))
                    ussPages += i == 1 ? 1 : 100;
            // The page before last is the firmware check page. ussPresent stays -1 if it is of
            // another type.
            if (auto* fw = dynamic_cast<CPspFirmwareVersionCheckDlg*>(sheet.GetPage(pages - 2)))
                ussPresent = fw->m_bUssPresent;
            CString text;
            sheet.GetWindowText(text);
            title = text;
            // The wizard must not be made the application's main window.
            mainWindow = AfxGetApp()->m_pMainWnd == &sheet;
            // Taken just before Cancel, so the later check proves that more of these commands came
            // after the wizard closed.
            drainsAtClose = SimCommandCount(*device, 0x28, 0x84);
            driver.Click(::GetDlgItem(sheet.m_hWnd, IDCANCEL));
        });
        // Resets the counts so those below cover only this run.
        SimResetCommandCounts(*device);
        Run([&](CDialog& dlg) { EXPECT_TRUE(driver.Click(dlg, IDC_BOARD_CHECK)); });
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(ussPages, c.inquiryFails ? 0 : 1) << "the ultrasonic page second, or not at all";
        EXPECT_EQ(ussPresent, c.inquiryFails ? 0 : 1);
        EXPECT_EQ(title, "");
        EXPECT_FALSE(mainWindow);
        EXPECT_GT(SimCommandCount(*device, 0x28, 0x84), drainsAtClose) << "pending events are drained after";
        if (c.inquiryFails)
        {
            EXPECT_EQ(SimFaultHits(*device, rule), 1);
            ASSERT_EQ(driver.MessageBoxes().size(), boxes + 1);
            const auto& box = driver.MessageBoxes()[boxes];
            EXPECT_FALSE(box.text.empty());
            EXPECT_EQ(box.caption, "");
            // The error box is topmost, with an empty caption, over the main dialog.
            EXPECT_TRUE(box.type & MB_TOPMOST);
            EXPECT_EQ(box.owner, m_hMain);
        }
        else
        {
            // The healthy unit is asked for the vital data exactly once.
            EXPECT_EQ(SimCommandCount(*device, 0x12, 0xF0), 1u);
            EXPECT_EQ(driver.MessageBoxes().size(), boxes);
        }
    }
    EXPECT_TRUE(driver.Failures().empty()) << driver.Failures().front();
}
} // namespace
