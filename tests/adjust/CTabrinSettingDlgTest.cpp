// The Tabrin setting panel on an open simulated scanner.
#include <filesystem>
#include <sstream>

#include "../common/ImageFileReaders.h"
#include "AppFixture.h"
#include "CScanningDlg.h"
#include "CTabrinSettingDlg.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "resource.h"

namespace fs = std::filesystem;
using namespace imgtest;

namespace
{
// Each test opens the simulated scanner and works with the chosen folder as the current one,
// restoring it afterwards; the scanner fields set in SetUp give every panel the same starting
// choices.
class TabrinSettingDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        InstallSimulator();
        // The registry key under which profile strings such as TabrinFile are stored and read.
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        m_oldCwd = fs::current_path();
        fs::create_directories(Scratch("cwd"));
        // Files the panel writes to the current folder land in the scratch area; TearDown switches
        // back.
        fs::current_path(Scratch("cwd"));
        // Runner and scanning jobs can run long, so modal waits get 60 seconds.
        driver.SetModalTimeout(60000);
        // Baseline settings: format 16, composition 2, one channel (gray), 150 dpi, duplex.
        S().byScanFormat = 16;
        S().nComposition = 2;
        S().wChannels = 1;
        S().wXResolution = 150;
        S().bDuplex = 1;
    }
    void TearDown() override { fs::current_path(m_oldCwd); }
    INT_PTR Run(std::function<void(CDialog&)> step)
    {
        // Registers this call's step for the panel and returns the modal result it ended with.
        driver.OnModal(IDD_TABRIN_SETTING, step);
        CTabrinSettingDlg dlg;
        const INT_PTR result = LocDoModal(dlg, IDD_TABRIN_SETTING);
        EXPECT_TRUE(driver.Failures().empty());
        return result;
    }
    // The runner opens, runs its job and ends by itself.
    void ExpectRunner(int* opened)
    {
        // The handler only counts; the runner finishes its job and closes on its own.
        driver.OnModal(IDD_ADJUSTMENT, [opened](CDialog&) { ++*opened; });
    }
    // Message box texts from index from on, so a check can look only at the boxes a step added.
    std::vector<std::string> Boxes(size_t from = 0) const
    {
        std::vector<std::string> v;
        for (size_t i = from; i < driver.MessageBoxes().size(); i++)
            v.push_back(driver.MessageBoxes()[i].text);
        return v;
    }
    CScannerZelto& S() { return app->m_Scanner; }
    std::string TabrinFile() { return std::string(app->GetProfileString("", "TabrinFile", "")); }

private:
    fs::path m_oldCwd;
};

TEST_F(TabrinSettingDlgTest, ShowsTheSettingsAndOkWritesTheControlsBack)
{
    S().byLampColour[SIDE_FRONT] = 2;
    S().byDropoutColour[SIDE_FRONT] = 1;
    // Nonzero front-side options, which OK is expected to clear.
    S().byEmphasis[SIDE_FRONT] = 1;
    EXPECT_EQ(Run(
                  [&](CDialog& dlg)
                  {
                      // One channel shows as gray.
                      EXPECT_EQ(driver.GetCheck(dlg, IDC_TABRIN_GRAY), BST_CHECKED);
                      EXPECT_EQ(driver.GetCheck(dlg, IDC_TABRIN_NO_OPTION), BST_CHECKED);
                      EXPECT_EQ(driver.Items(driver.Item(dlg, IDC_TABRIN_RESOLUTION)),
                                (std::vector<std::string>{"100", "200", "300", "600"}));
                      // 150 dpi is no entry of the list: "100" stands for it.
                      EXPECT_EQ(driver.GetCurSel(driver.Item(dlg, IDC_TABRIN_RESOLUTION)), 0);
                      EXPECT_EQ(driver.GetText(dlg, IDC_TABRIN_SIDE), "Duplex");
                      EXPECT_TRUE(driver.IsEnabled(dlg, IDC_TABRIN_SIDE));
                      // The ANAPRO option is disabled in the baseline state.
                      EXPECT_FALSE(driver.IsEnabled(dlg, IDC_TABRIN_ANAPRO));
                      driver.Click(dlg, IDC_TABRIN_COLOR);
                      driver.Click(dlg, IDOK);
                  }),
              IDOK);
    // OK writes the resolution shown in the list, 100, not the 150 the scanner held.
    EXPECT_EQ(S().wXResolution, 100);
    EXPECT_EQ(S().wChannels, 3);
    // Choosing color gives three channels and composition 5.
    EXPECT_EQ(S().nComposition, 5);
    EXPECT_EQ(S().bDuplex, 1);
    EXPECT_EQ(S().byScanFormat, 16);
    // ORing the three options checks in one line that they are all zero.
    EXPECT_EQ(S().byLampColour[SIDE_FRONT] | S().byDropoutColour[SIDE_FRONT] | S().byEmphasis[SIDE_FRONT], 0);
}

TEST_F(TabrinSettingDlgTest, FlatbedFormatShowsSimplexFixedAndCancelWritesNothing)
{
    // Format 32 puts the panel in simplex with the side list disabled.
    S().byScanFormat = 32;
    S().wXResolution = 300;
    EXPECT_EQ(Run(
                  [&](CDialog& dlg)
                  {
                      EXPECT_EQ(driver.GetText(dlg, IDC_TABRIN_SIDE), "Simplex");
                      EXPECT_FALSE(driver.IsEnabled(dlg, IDC_TABRIN_SIDE));
                      // 300 dpi is the list's third entry.
                      EXPECT_EQ(driver.GetCurSel(driver.Item(dlg, IDC_TABRIN_RESOLUTION)), 2);
                      driver.SelectItem(dlg, IDC_TABRIN_RESOLUTION, 0);
                      driver.Click(dlg, IDCANCEL);
                  }),
              IDCANCEL);
    // bDuplex reads 0 after Cancel, while the resolution picked in the list is not written.
    EXPECT_EQ(S().bDuplex, 0);
    EXPECT_EQ(S().wXResolution, 300);
    EXPECT_EQ(S().byScanFormat, 32);
}

TEST_F(TabrinSettingDlgTest, StepsTakeTheControlsFirstAndTheRunnerReportsAFailure)
{
    int opened = 0;
    ExpectRunner(&opened);
    Run(
        [&](CDialog& dlg)
        {
            // A healthy unit passes the connection check without a word.
            driver.Click(dlg, IDC_TABRIN_CONNECT_CHECK);
            EXPECT_EQ(opened, 1);
            // gtest evaluates the streamed Boxes()[0] only on failure, when the vector is not
            // empty.
            EXPECT_TRUE(Boxes().empty()) << Boxes()[0];

            SimFaultRule dead;
            dead.times = kSimFaultForever;
            // The fault stays for the whole light-adjustment step and is removed before the
            // checks, so only that step meets it.
            const int id = SimAddFault(*device, dead);
            driver.SelectItem(dlg, IDC_TABRIN_RESOLUTION, 3);
            driver.Click(dlg, IDC_TABRIN_LIGHT_ADJUST);
            SimRemoveFault(*device, id);
            EXPECT_EQ(opened, 2);
            // The resolution picked in the list is taken before the step runs, even though the
            // step failed.
            EXPECT_EQ(S().wXResolution, 600);
            EXPECT_EQ(Boxes().size(), 1u) << "the runner tells why the step failed";
            driver.Click(dlg, IDCANCEL);
        });
}

TEST_F(TabrinSettingDlgTest, RawTestScanRefusesDuplexAndWritesTheChosenTiff)
{
    IMGTEST_REQUIRE_TOOL(identify, "identify");
    const std::string tiff = Scratch("raw.tif");
    // Save dialogs with the tif extension are answered with the scratch file; any other file
    // dialog gets no answer.
    driver.AnswerFileDialog([](const SxhFileDialogInfo& i) { return !i.open && i.defExt == "tif"; }, tiff);
    int opened = 0;
    ExpectRunner(&opened);
    Run(
        [&](CDialog& dlg)
        {
            driver.Click(dlg, IDC_TABRIN_TEST_SCAN);
            // Duplex is refused before any file dialog opens.
            EXPECT_EQ(Boxes(), std::vector<std::string>{"Duplex is not support"});
            EXPECT_TRUE(driver.FileDialogs().empty());

            driver.SelectItem(dlg, IDC_TABRIN_SIDE, 1);
            // No sheet on the tray: the kept error is shown once the runner has closed.
            driver.Click(dlg, IDC_TABRIN_TEST_SCAN);
            EXPECT_EQ(opened, 1);
            ASSERT_EQ(driver.MessageBoxes().size(), 2u);
            // The error shown after the runner has an empty caption.
            EXPECT_EQ(driver.MessageBoxes()[1].caption, "");
            // The chosen file is kept in the profile even though the scan failed.
            EXPECT_EQ(TabrinFile(), tiff);

            SimPaperOf(*device).AddSheets(SimSheet::White());
            driver.Click(dlg, IDC_TABRIN_TEST_SCAN);
            // With a sheet on the tray, no further message box is raised.
            EXPECT_EQ(driver.MessageBoxes().size(), 2u) << Boxes().back();
            driver.Click(dlg, IDCANCEL);
        });
    ASSERT_EQ(driver.FileDialogs().size(), 2u);
    // The second file dialog proposes the file chosen the first time.
    EXPECT_EQ(driver.FileDialogs()[1].initialFile, tiff) << "the last file is proposed";
    std::istringstream id(Identify(identify, tiff, "%w %h"));
    int w = 0, h = 0;
    id >> w >> h;
    // The raw image is as wide as the scanner's maximum pixel count.
    EXPECT_EQ(w, S().GetMaxPixels());
    EXPECT_GT(h, 0);
}

TEST_F(TabrinSettingDlgTest, TestScan2RunsTheScanningDialogWithThePanelsChoices)
{
    IMGTEST_REQUIRE_TOOL(identify, "identify");
    const std::string bmp = Scratch("scan2.bmp");
    driver.AnswerFileDialog([](const SxhFileDialogInfo& i) { return !i.open && i.defExt == "bmp"; }, bmp);
    int scanning = 0;
    std::string scanError;
    driver.OnModal(IDD_SCANNING,
                   [&](CDialog& d)
                   {
                       ++scanning;
                       // Waits up to 20 seconds for the job to end, either with Close enabled or
                       // with the dialog already hidden; the error text is read only while it is
                       // still visible.
                       driver.PumpUntil([&] { return driver.IsEnabled(d, IDC_SCANNING_CLOSE) || !::IsWindowVisible(d.m_hWnd); },
                                        20000);
                       if (::IsWindowVisible(d.m_hWnd))
                       {
                           scanError = driver.GetText(d, IDC_SCANNING_ERROR);
                           driver.Click(d, IDC_SCANNING_CLOSE);
                       }
                   });
    SimPaperOf(*device).AddSheets(SimSheet::White());
    Run(
        [&](CDialog& dlg)
        {
            // A choice missing from a list is said before anything is scanned.
            const struct
            {
                int list;
                const char* box;
            } missing[] = {{IDC_TABRIN_SIDE, "select side"}, {IDC_TABRIN_RESOLUTION, "select resolution"}};
            for (const auto& m : missing)
            {
                const size_t before = driver.MessageBoxes().size();
                const int keep = driver.GetCurSel(driver.Item(dlg, m.list));
                ::SendMessageA(driver.Item(dlg, m.list), CB_SETCURSEL, WPARAM(-1), 0);
                driver.Click(dlg, IDC_TABRIN_TEST_SCAN2);
                EXPECT_EQ(Boxes(before), std::vector<std::string>{m.box});
                driver.SelectItem(dlg, m.list, keep);
            }
            // None of the refused clicks opened the scanning dialog.
            EXPECT_EQ(scanning, 0);
            driver.SelectItem(dlg, IDC_TABRIN_SIDE, 1);
            driver.Click(dlg, IDC_TABRIN_TEST_SCAN2);
            driver.Click(dlg, IDCANCEL);
        });
    EXPECT_EQ(scanning, 1);
    EXPECT_EQ(scanError, "");
    EXPECT_EQ(TabrinFile(), bmp);
    std::istringstream id(Identify(identify, bmp, "%w %h %z"));
    int w = 0, h = 0, z = 0;
    id >> w >> h >> z;
    // Gray simplex at the list's 100 dpi.
    EXPECT_EQ(w, S().GetMaxPixels());
    EXPECT_EQ(h, S().GetMaxLines());
    // 8 bits per sample: gray.
    EXPECT_EQ(z, 8);
    EXPECT_EQ(S().wXResolution, 100);
}

// Each shading option gives the scanning dialog its own mode. The unit refuses every scan, so each
// job ends at its first one and only the mode it was given is looked at.
TEST_F(TabrinSettingDlgTest, EachShadingOptionGivesTheScanningDialogItsMode)
{
    SimFaultRule noScan;
    // Every scan command is refused, so each job ends at its first one.
    noScan.opcode = 0x1B;
    noScan.times = kSimFaultForever;
    SimAddFault(*device, noScan);
    driver.AnswerFileDialog([](const SxhFileDialogInfo& i) { return !i.open && i.defExt == "bmp"; },
                            Scratch("scan2.bmp"));
    std::vector<int> modes;
    driver.OnModal(IDD_SCANNING,
                   [&](CDialog& d)
                   {
                       // Records the mode the scanning dialog was opened with before the job is
                       // closed.
                       modes.push_back(static_cast<CScanningDlg&>(d).m_nMode);
                       driver.PumpUntil([&] { return driver.IsEnabled(d, IDC_SCANNING_CLOSE); }, 20000);
                       driver.Click(d, IDC_SCANNING_CLOSE);
                   });
    const struct
    {
        int radio, mode;
    } options[] = {{IDC_TABRIN_NO_OPTION, CScanningDlg::MODE_PLAIN},
                   {IDC_TABRIN_WITH_SHADING, CScanningDlg::MODE_WITH_SHADING},
                   {IDC_TABRIN_SHADING_ONLY, CScanningDlg::MODE_SHADING_ONLY},
                   {IDC_TABRIN_HSOT, CScanningDlg::MODE_SHEET_CORRECTION},
                   {IDC_TABRIN_TENCHO, CScanningDlg::MODE_FIXED_ADJUST}};
    std::vector<int> expected;
    Run(
        [&](CDialog& dlg)
        {
            // The option the panel opens with comes first, untouched.
            for (const auto& o : options)
            {
                if (!expected.empty())
                    driver.SetCheck(dlg, o.radio, 1);
                expected.push_back(o.mode);
                driver.Click(dlg, IDC_TABRIN_TEST_SCAN2);
            }
            driver.Click(dlg, IDCANCEL);
        });
    // Each option, in table order, opened the scanning dialog with its own mode.
    EXPECT_EQ(modes, expected);
}
} // namespace
