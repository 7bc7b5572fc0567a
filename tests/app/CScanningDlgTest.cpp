// The scanning dialog's test scans on the simulated scanner, and its line arithmetic.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/ImageFileReaders.h"
#include "AppFixture.h"
#include "CScanningDlg.h"
#include "CScannerZelto.h"
#include "LocDialog.h"
#include "SimFaults.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "resource.h"

namespace fs = std::filesystem;
using namespace imgtest;

namespace
{
// Exact error text the dialog is expected to show when the received image data is a line too long
// or ends in a partial line; both failure cases below compare it byte for byte.
const char kLengthError[] = "スキャナからきた画像データの長さがおかしいよ";

// What one dialog run left behind, filled partly by the modal handler in Run and partly after the
// modal loop returns.
struct Outcome
{
    // The value the modal loop returned; every case here expects 1, failed jobs included.
    INT_PTR result = 0;
    std::string error;     // edit 1264 when the dialog stayed open
    bool closeEnabled = false;
    // True when the handler never found Close enabled, so the dialog ended without being clicked
    // shut.
    bool endedByItself = false;
};

class ScanningDlgTest : public AppTest
{
protected:
    void SetUp() override
    {
        // The simulator must be installed before the scanner is opened by name, and a failed open
        // stops the test here rather than in every scan.
        InstallSimulator();
        ASSERT_TRUE(app->m_Scanner.OpenByName(CZeltoToolApp::kDeviceName));
        // The previous working folder is kept so TearDown can restore it; without that, later
        // tests would run inside this scratch folder.
        m_oldCwd = fs::current_path();
        fs::create_directories(Scratch("cwd"));
        fs::current_path(Scratch("cwd")); // the reference files go to the current folder
        // A 60 s bound on each modal loop, enough for a scan; the wait for Close inside the
        // handler has its own 20 s bound.
        driver.SetModalTimeout(60000);
    }
    void TearDown() override { fs::current_path(m_oldCwd); }

    // Runs the dialog as the Tabrin panel does. A job that fails leaves the dialog open: its text
    // and Close are read, then Close ends it.
    Outcome Run(int mode, int colour, int side, int dpi = 100)
    {
        Outcome o;
        bool shown = false;
        // Registered before the dialog is created, so the handler runs once the dialog is up; it
        // checks the three summary labels against the arguments, e.g. colour 1 and side 0 show
        // Gray and Duplex.
        driver.OnModal(IDD_SCANNING,
                       [&](CDialog& dlg)
                       {
                           shown = true;
                           EXPECT_EQ(driver.GetText(dlg, IDC_SCANNING_RESOLUTION), std::to_string(dpi));
                           EXPECT_EQ(driver.GetText(dlg, IDC_SCANNING_COLOR), colour == 0 ? "Color" : "Gray");
                           EXPECT_EQ(driver.GetText(dlg, IDC_SCANNING_SIDES), side ? "Simplex" : "Duplex");
                           // Enter and Esc never close it.
                           driver.PressKey(dlg.m_hWnd, VK_ESCAPE);
                           driver.PressKey(dlg.m_hWnd, VK_RETURN);
                           // Waits until Close becomes enabled (a failed job) or the dialog hides
                           // itself (a finished job); a timeout returns without touching the
                           // dialog.
                           if (!driver.PumpUntil([&] { return driver.IsEnabled(dlg, IDC_SCANNING_CLOSE) || !::IsWindowVisible(dlg.m_hWnd); },
                                                 20000))
                               return;
                           // The dialog may already be gone after the pump; only a dialog that is
                           // still visible counts as one left open by a failure.
                           if (!::IsWindow(dlg.m_hWnd) || !::IsWindowVisible(dlg.m_hWnd))
                               return;
                           o.closeEnabled = true;
                           o.error = driver.GetText(dlg, IDC_SCANNING_ERROR);
                           driver.Click(dlg, IDC_SCANNING_CLOSE);
                       });
        // The fields are set as a caller would before DoModal; mode, colour and side take the raw
        // integers the cases pass.
        CScanningDlg dlg;
        dlg.m_nMode = mode;
        dlg.m_nColorMode = colour;
        dlg.m_nSideMode = side;
        dlg.m_nResolution = dpi;
        dlg.m_strPath = Image().c_str();
        o.result = LocDoModal(dlg, IDD_SCANNING);
        // Derived rather than observed: any run in which the handler did not find Close enabled
        // counts as one that ended by itself.
        o.endedByItself = !o.closeEnabled;
        EXPECT_TRUE(shown);
        // The driver's failure list collects problems seen inside the handler, which the EXPECTs
        // there cannot report from inside the modal loop.
        EXPECT_TRUE(driver.Failures().empty());
        return o;
    }
    // Values an adjusted unit holds, as the Tabrin panel leaves the settings before a scan.
    void Adjusted()
    {
        S().SelectAdjustMode(1, 12, 100);
        // Every byte of the current AFE group gets the same gain and offset.
        for (int i = 0; i < AFE_GROUP_BYTES; i++)
        {
            S().byGain[AFE_GROUP_CURRENT][i] = 38;
            S().byOffset[AFE_GROUP_CURRENT][i] = 12;
        }
        // Red, green and blue LED words, the same for each side.
        const WORD leds[3] = {2860, 5155, 3150};
        for (int side = 0; side < SIDES; side++)
            for (int c = 0; c < 3; c++)
                S().wLedInUse[side][LED_RED + c] = leds[c];
    }
    std::string Image() const { return Scratch("scan.bmp"); }
    CScannerZelto& S() { return app->m_Scanner; }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> v;
        for (const auto& b : driver.MessageBoxes())
            v.push_back(b.text + "|" + b.caption);
        return v;
    }
    // Width, height, depth and the mean level (0..255) as ImageMagick reads the file.
    std::vector<int> Read(const std::string& path)
    {
        // Each field starts at -1, so a missing or unparsable identify output fails the
        // comparisons instead of reading as zero.
        std::vector<int> v(4, -1);
        // The format yields four integers separated by spaces; the last scales the mean from 0..1
        // to 0..255 and rounds, e.g. a mean of 0.7 gives int(178.5 + 0.5) = 179.
        std::istringstream in(Identify(m_identify, path, "%w %h %z %[fx:int(255*mean+0.5)]"));
        in >> v[0] >> v[1] >> v[2] >> v[3];
        return v;
    }
    // Empty when the tool is not found, in which case the image tests skip.
    std::string m_identify = FindTool("identify");

private:
    fs::path m_oldCwd;
};

TEST_F(ScanningDlgTest, PlainScansWriteTheWholeLengthAsABitmapAndEndByThemselves)
{
    if (m_identify.empty())
        GTEST_SKIP() << "identify is not installed";
    struct
    {
        // Side 0 means duplex, so the image holds both sides next to each other at twice the pixel
        // width; identify's depth is per channel, so gray and colour images both read as 8.
        int colour, side, dpi, sides, depth;
    } const cases[] = {{1, 0, 100, 2, 8}, {1, 1, 200, 1, 8}, {0, 1, 100, 1, 24}, {0, 0, 100, 2, 24}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.colour) + " " + std::to_string(c.side) + " " + std::to_string(c.dpi));
        // The old image is removed so that the existence check proves this run wrote it.
        fs::remove(Image());
        SimPaperOf(*device).AddSheets(SimSheet::White());
        const Outcome o = Run(CScanningDlg::MODE_PLAIN, c.colour, c.side, c.dpi);
        EXPECT_EQ(o.result, 1);
        EXPECT_TRUE(o.endedByItself) << o.error;
        ASSERT_TRUE(fs::exists(Image()));
        const std::vector<int> v = Read(Image());
        // The width is the full pixel count times the sides, e.g. 2 × GetMaxPixels() for a duplex
        // case; the height is the full line count, so the whole length was written.
        EXPECT_EQ(v[0], S().GetMaxPixels() * c.sides);
        EXPECT_EQ(v[1], S().GetMaxLines());
        EXPECT_EQ(v[2], 8);
        EXPECT_GT(v[3], 40) << "a white sheet reads bright";
    }
    EXPECT_TRUE(driver.MessageBoxes().empty());
}

// Counts newline-separated lines; a missing file opens in a failed state, so the count is 0.
size_t CountLines(const char* path)
{
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n++;
    return n;
}

TEST_F(ScanningDlgTest, ShadingScanWritesItsReferencesAndLaterGrayScansUseThem)
{
    if (m_identify.empty())
        GTEST_SKIP() << "identify is not installed";
    Adjusted();
    // Three white sheets: one for the shading run and one for each of the two plain scans that
    // follow.
    SimPaperOf(*device).AddSheets(SimSheet::White(), 3);
    const Outcome o = Run(CScanningDlg::MODE_WITH_SHADING, 1, 1);
    EXPECT_TRUE(o.endedByItself) << o.error;
    // The shading run asks once for its sheet to be removed; Boxes joins each message box's text
    // and caption.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"remove shading sheet|remove shading sheet"});
    // The references are measured on both sides, one cell per pixel.
    EXPECT_EQ(CountLines("white.txt"), size_t(2 * S().GetMaxPixels()));
    EXPECT_EQ(CountLines("black.txt"), size_t(2 * S().GetMaxPixels()));
    // The shading run's own image is already corrected and is the reference for the next plain
    // scan.
    const int corrected = Read(Image())[3];

    // A plain gray simplex scan takes the files of the current folder, and without them none.
    fs::remove(Image());
    EXPECT_TRUE(Run(CScanningDlg::MODE_PLAIN, 1, 1).endedByItself);
    // The same mean as the shading run shows that the plain scan read white.txt and black.txt from
    // the current folder.
    EXPECT_EQ(Read(Image())[3], corrected);
    // Without white.txt, the next scan is uncorrected.
    fs::remove("white.txt");
    fs::remove(Image());
    EXPECT_TRUE(Run(CScanningDlg::MODE_PLAIN, 1, 1).endedByItself);
    const int raw = Read(Image())[3];
    // Corrected, a white sheet on the white backing sits at 3000 / 16 of 255.
    EXPECT_NEAR(corrected, 187, 6);
    // The raw image must read clearly brighter than the corrected one, by more than 30 levels out
    // of 255.
    EXPECT_GT(raw, corrected + 30);
}

TEST_F(ScanningDlgTest, ShadingDataOnlyWritesFiveFilesAndScansNothing)
{
    // No sheets are loaded: this mode must feed none, as fedSheets confirms.
    Adjusted();
    const Outcome o = Run(CScanningDlg::MODE_SHADING_ONLY, 1, 0);
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.endedByItself) << o.error;
    // Two prompts in order, one to set the sheet and one to remove it.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"set front shade sheet|set front shade sheet",
                                                  "remove shading Sheet|remove shading sheet"}));
    // Each reference file must exist and hold at least one line.
    for (const char* name : {"temaeshiro.txt", "temaekuro.txt", "okushiro,txt", "okukuro.txt", "afterokushiro.txt"})
        EXPECT_GT(CountLines(name), 0u) << name;
    EXPECT_FALSE(fs::exists(Image()));
    EXPECT_EQ(SimPaperOf(*device).fedSheets, 0);
}

TEST_F(ScanningDlgTest, AFailedScanShowsWhyKeepsTheDialogAndWritesNoImage)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        int colour;
        std::string error;
    };
    // Each case arranges one fault, then the loop fixes the line settings; colour 2 is the mode
    // the case name calls invalid, and only the text "invalid" is expected for it.
    const Case cases[] = {
        {"no sheet", [] {}, 1, ""},
        {"a line short",
         [this] {
             SimPaperOf(*device).AddSheets(SimSheet::White());
             // An extra residue of exactly one line's bytes, recomputed in the loop once the line
             // settings are final.
             SimFaultsOf(*device).residueExtra = DWORD(S().GetBytesPerLine(S().GetMaxPixels()));
         },
         1, kLengthError},
        {"a partial line",
         [this] {
             SimPaperOf(*device).AddSheets(SimSheet::White());
             // Five stray bytes, too few to make a line.
             SimFaultsOf(*device).partialLineBytes = 5;
         },
         1, kLengthError},
        {"invalid colour mode with three channels left",
         [this] {
             SimPaperOf(*device).AddSheets(SimSheet::White());
             S().wChannels = 3;
         },
         2, "invalid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Faults are reset first, so a value left by an earlier case cannot leak in.
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.arrange();
        // The line length follows the scan's own settings: gray duplex at 100 dpi.
        S().wChannels = c.colour == 2 ? 3 : 1;
        S().bDuplex = 1;
        S().wBitsPerSample = 8;
        S().SetResolution(100);
        // The arrange step sized the extra line before the settings were made; it is recomputed
        // here so it is exactly one line at gray duplex 100 dpi.
        if (c.colour != 2 && SimFaultsOf(*device).residueExtra)
            SimFaultsOf(*device).residueExtra = DWORD(S().GetBytesPerLine(S().GetMaxPixels()));
        fs::remove(Image());
        // Side 0 is duplex, matching the bDuplex set above.
        const Outcome o = Run(CScanningDlg::MODE_PLAIN, c.colour, 0);
        EXPECT_EQ(o.result, 1);
        EXPECT_TRUE(o.closeEnabled);
        // The no-sheet case only requires some text.
        if (c.error.empty())
            EXPECT_FALSE(o.error.empty());
        else
            EXPECT_EQ(o.error, c.error);
        // A failed job leaves no image file behind.
        EXPECT_FALSE(fs::exists(Image()));
    }
}

TEST(ScanningDlgLines, ChipOrderBecomesImageOrder)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> in;
        int m;
        BOOL duplex;
        int channels;
        std::vector<BYTE> out;
    };
    // Traced from the expected data: in the padded case the input bytes 10, 11, 12 land at
    // positions 2, 0, 1 and pixel 3 stays 0; in the colour case each output pixel takes one byte
    // from each input triple, the last triple first, so pixel 0 is 21, 11, 1.
    const Case cases[] = {
        {"simplex gray", {10, 11, 12, 13, 14, 15}, 6, FALSE, 1, {14, 11, 15, 12, 13, 10}},
        {"duplex gray", {10, 11, 12, 13, 14, 15}, 3, TRUE, 1, {11, 13, 10, 15, 12, 14}},
        {"simplex colour", {0, 1, 2, 10, 11, 12, 20, 21, 22}, 3, FALSE, 3, {21, 11, 1, 22, 12, 2, 20, 10, 0}},
        // Padding after the groups is ignored; a pixel no group reaches stays 0.
        {"padded, not a multiple of 3", {10, 11, 12, 99, 99}, 4, FALSE, 1, {11, 12, 10, 0}},
    };
    for (const Case& c : cases)
    {
        // Four guard bytes of 0xEE follow the expected line, so any write past it shows up.
        std::vector<BYTE> out(c.out.size() + 4, 0xEE);
        // The input length includes any padding; the expected output length is m × channels,
        // doubled for duplex, e.g. 3 × 1 × 2 = 6.
        CScanningDlg::RearrangeLine(c.in.data(), int(c.in.size()), out.data(), c.m, c.duplex, c.channels);
        EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + c.out.size()), c.out) << c.what;
        EXPECT_EQ(std::vector<BYTE>(out.begin() + c.out.size(), out.end()), std::vector<BYTE>(4, 0xEE))
            << c.what << ": nothing written past the line";
    }
}

TEST(ScanningDlgLines, CorrectionScalesBetweenTheReferencesAndLeavesAFlatPairAlone)
{
    // white, black, sample -> corrected
    const UINT white[] = {3200, 3200, 3200, 1000, 800, 1600};
    const UINT black[] = {200, 200, 200, 1000, 900, 0};
    BYTE line[] = {200, 5, 255, 77, 66, 50};
    // Corrects the 6 bytes in place.
    CScanningDlg::CorrectLine(line, 6, white, black);
    // (200 - 12.5) x 3000 / 3000 = 187; 5 - 12.5 < 0; 255 - 12.5 = 242; equal or inverted
    // references keep the sample; 50 x 3000 / 1600 = 93.75 -> 93.
    const BYTE expected[] = {187, 0, 242, 77, 66, 93};
    EXPECT_EQ(std::vector<BYTE>(line, line + 6), std::vector<BYTE>(expected, expected + 6));
}
} // namespace
