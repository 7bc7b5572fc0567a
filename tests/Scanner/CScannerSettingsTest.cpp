// The scanner object's registry-backed values and their transfer to and from the scan settings.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Afx.h"
#include "CMessageString.h"
#include "ScannerFixture.h"
#include "SimScanState.h"

namespace fs = std::filesystem;

namespace
{
// Every profile entry under the Scanner section. The text must match the stored names exactly,
// including the spelling of "Defalut".
const char* const kEntries[] = {
    "SP1Target2", "GainTarget2", "GainTarget1", "OffsetTarget", "SensorCheckLevelA", "SensorCheckLevelB",
    "SP1 Max", "SP1 Min", "Gain Max", "Gain Min", "Offset Max", "Offset Min", "SP1 Default", "Gain Default",
    "Offset Default", "LED Default", "Resist Max", "Resist Detect Height", "XResolution", "YResolution",
    "Window Width Default", "Window Length Default", "Scanning Side", "Spp Default Value",
    "Compo Default Value", "RGB Defalut Value", "DFD Default Target", "DFD Default Thickness",
    "DFD Default Paper", "DFD Default Receive Light", "DFD Default Target Light Range"};
// The default passed to GetProfileInt, so a result equal to it means the entry is absent.
const int kMissing = -12345;

class ScannerSettingsTest : public ScannerTest
{
protected:
    // Each test gets its own config directory named after it, a fresh registry layer and a new
    // application, so profiles never cross tests.
    void SetUp() override
    {
        m_dir = fs::path(testing::TempDir()) / "sxh-scanner-settings" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
        SxhRegistryResetForTest();
        app = std::make_unique<CWinApp>("SXH480 Tool");
        app->SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
    }
    // The application is destroyed before the registry reset and the directory removal.
    void TearDown() override
    {
        app.reset();
        SxhRegistryResetForTest();
        unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_dir);
    }
    int Stored(const char* entry) { return int(app->GetProfileInt("Scanner", entry, kMissing)); }
    CString StoredText(const char* entry) { return app->GetProfileString("Scanner", entry, "<missing>"); }

    fs::path m_dir;
    std::unique_ptr<CWinApp> app;
};

// On an empty profile LoadSettings takes the built-in defaults, and saving with no changes writes
// no entry at all.
TEST_F(ScannerSettingsTest, FirstRunReadsTheDefaultsAndWritesNothing)
{
    scanner->LoadSettings();
    EXPECT_STREQ("Scanner", scanner->m_strSection);
    const struct
    {
        const CQozArchiveLong& value;
        LONG expected;
    } cases[] = {
        {scanner->m_SP1Target2, 3072},
        {scanner->m_GainTarget2, 3904},
        {scanner->m_GainTarget1, 3904},
        {scanner->m_OffsetTarget, 70},
        {scanner->m_SensorCheckLevelA, 2000},
        {scanner->m_SensorCheckLevelB, 600},
        {scanner->m_Values[REG_SP1_MAX], 852},
        {scanner->m_Values[REG_OFFSET_MIN], 10},
        {scanner->m_Values[REG_LED_DEFAULT], 1023},
        {scanner->m_Values[REG_WINDOW_WIDTH_DEFAULT], 5104},
        {scanner->m_Values[REG_RGB_DEFAULT], 16},
        {scanner->m_Values[REG_DFD_RECEIVE_LIGHT], 107},
        {scanner->m_Values[REG_DFD_TARGET_LIGHT_RANGE], 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.value.GetValue()) << (LPCSTR)c.value.GetEntry();
    EXPECT_TRUE(scanner->m_LogFile.IsEmpty());
    EXPECT_STREQ("Checker Log File", scanner->m_CheckerLogFile.GetEntry());

    scanner->SerializeSettings(FALSE);
    for (const char* entry : kEntries)
        EXPECT_EQ(kMissing, Stored(entry)) << entry;
    EXPECT_STREQ("<missing>", StoredText("Log File"));
    EXPECT_STREQ("<missing>", StoredText("Checker Log File"));
}

// Only values changed since loading are written. The double-feed defaults are not written even
// when changed, so the next load gives 150 for the paper again.
TEST_F(ScannerSettingsTest, ChangedValuesAreSavedButNotTheDoubleFeedDefaults)
{
    scanner->LoadSettings();
    scanner->m_Values[REG_GAIN_MAX].SetValue(250);
    scanner->m_Values[REG_SPP_DEFAULT].SetValue(3);
    scanner->m_Values[REG_DFD_PAPER].SetValue(200);
    scanner->m_Values[REG_DFD_TARGET].SetValue(90);
    scanner->m_OffsetTarget.SetValue(80);
    scanner->m_CheckerLogFile = "checker.log";
    scanner->SerializeSettings(FALSE);
    EXPECT_EQ(250, Stored("Gain Max"));
    EXPECT_EQ(3, Stored("Spp Default Value"));
    EXPECT_EQ(80, Stored("OffsetTarget"));
    EXPECT_STREQ("checker.log", StoredText("Checker Log File"));
    EXPECT_EQ(kMissing, Stored("DFD Default Paper"));
    EXPECT_EQ(kMissing, Stored("DFD Default Target"));
    EXPECT_EQ(kMissing, Stored("Gain Min"));

    // The next run reads what was saved.
    CScannerZelto next;
    next.LoadSettings();
    EXPECT_EQ(250, next.m_Values[REG_GAIN_MAX].GetValue());
    EXPECT_STREQ("checker.log", next.m_CheckerLogFile);
    EXPECT_EQ(150, next.m_Values[REG_DFD_PAPER].GetValue());
}

TEST_F(ScannerSettingsTest, SaveSettingsCopiesTheScanSettingsForTheNextRun)
{
    scanner->LoadSettings();
    // A pending status string that SaveSettings empties.
    scanner->m_StatusList.PutString("progress");
    scanner->wXResolution = scanner->wYResolution = 300;
    scanner->nPixelsPerLine = 2552;
    scanner->nLines = 3000;
    scanner->bDuplex = 0;
    scanner->nComposition = 5;
    scanner->byScanFormat = 32;
    scanner->SaveSettings();
    EXPECT_EQ(nullptr, scanner->m_StatusList.Get(FALSE));
    EXPECT_EQ(300, Stored("XResolution"));
    EXPECT_EQ(300, Stored("YResolution"));
    EXPECT_EQ(2552, Stored("Window Width Default"));
    EXPECT_EQ(3000, Stored("Window Length Default"));
    EXPECT_EQ(0, Stored("Scanning Side"));
    EXPECT_EQ(5, Stored("Compo Default Value"));
    EXPECT_EQ(32, Stored("RGB Defalut Value"));

    CScannerZelto next;
    next.LoadSettings();
    // CopySettings applies the loaded values even though it returns FALSE here: 2552 pixels, 12
    // bits and one channel.
    EXPECT_FALSE(next.CopySettings(NULL)); // no SX-H480 connected to this object's application
    EXPECT_EQ(300, next.wXResolution);
    EXPECT_EQ(2552, next.nPixelsPerLine);
    EXPECT_EQ(2552, next.nBytesPerLine);
    EXPECT_EQ(0, next.bDuplex);
    EXPECT_EQ(5, next.nComposition);
    EXPECT_EQ(16, next.byScanFormat); // the reset never takes the stored format
    EXPECT_EQ(12, next.wBitsPerSample);
    EXPECT_EQ(1, next.wChannels);
}

TEST_F(ScannerSettingsTest, UnequalResolutionsKeepTheirAxesInTheWindowAndInTheProfile)
{
    // Each size is converted with the resolution of its own axis; every value is one that the other
    // axis's resolution would change.
    const struct
    {
        WORD x, y;
        int pixels, lines, xOffset, yOffset;
        const char *width, *length, *left, *top;
    } cases[] = {
        {200, 300, 1700, 2200, 10, 30, "00 00 27 D8", "00 00 22 60", "00 00 00 3C", "00 00 00 78"},
        {300, 200, 2550, 2200, 30, 10, "00 00 27 D8", "00 00 33 90", "00 00 00 78", "00 00 00 3C"},
    };
    // Window sizes are sent multiplied by 1200 over their own axis resolution. 1700 pixels at 200
    // dpi give 10200 = 0x27D8; 2200 lines give 8800 = 0x2260 at 300 dpi and 13200 = 0x3390 at 200
    // dpi.
    OpenScanner();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " dpi");
        scanner->LoadSettings();
        scanner->SetResolution(c.x, c.y);
        scanner->nPixelsPerLine = c.pixels;
        scanner->nLines = c.lines;
        scanner->nXOffset = c.xOffset;
        scanner->nYOffset = c.yOffset;
        scanner->SetWindow(0, NULL);
        // The 52-byte window holds both resolutions at bytes 10 to 13. Left, top, width and length
        // follow as four-byte big-endian values.
        const std::vector<BYTE>& w = SimScanOf(*device).windows[0];
        ASSERT_EQ(52u, w.size());
        EXPECT_EQ(Hex({BYTE(c.x >> 8), BYTE(c.x), BYTE(c.y >> 8), BYTE(c.y)}),
                  Hex({w.begin() + 10, w.begin() + 14}));
        EXPECT_EQ(c.left, Hex({w.begin() + 14, w.begin() + 18}));
        EXPECT_EQ(c.top, Hex({w.begin() + 18, w.begin() + 22}));
        EXPECT_EQ(c.width, Hex({w.begin() + 22, w.begin() + 26}));
        EXPECT_EQ(c.length, Hex({w.begin() + 26, w.begin() + 30}));

        scanner->SaveSettings();
        EXPECT_EQ(c.x, Stored("XResolution"));
        EXPECT_EQ(c.y, Stored("YResolution"));
        // A fresh object loads the saved profile, so the check shows the stored axes come back
        // unswapped.
        CScannerZelto next;
        next.LoadSettings();
        next.CopySettings(NULL);
        EXPECT_EQ(c.x, next.wXResolution);
        EXPECT_EQ(c.y, next.wYResolution);
    }
}

// Resolution and window sizes below 1 are replaced by defaults on load, while other values are
// used as stored.
TEST_F(ScannerSettingsTest, StoredGeometryBelowOneFallsBackToTheDefault)
{
    app->WriteProfileInt("Scanner", "XResolution", 0);
    app->WriteProfileInt("Scanner", "Window Width Default", -5);
    app->WriteProfileInt("Scanner", "Window Length Default", 0);
    app->WriteProfileInt("Scanner", "Gain Max", 0);
    scanner->LoadSettings();
    EXPECT_EQ(600, scanner->m_Values[REG_XRESOLUTION].GetValue());
    EXPECT_EQ(5104, scanner->m_Values[REG_WINDOW_WIDTH_DEFAULT].GetValue());
    EXPECT_EQ(1000, scanner->m_Values[REG_WINDOW_LENGTH_DEFAULT].GetValue());
    EXPECT_EQ(0, scanner->m_Values[REG_GAIN_MAX].GetValue()); // not geometry: used as stored
    scanner->SerializeSettings(FALSE);
    EXPECT_EQ(600, Stored("XResolution")); // the repaired value replaces the bad one
}

TEST_F(ScannerSettingsTest, ResetAndDefaultAdjustValues)
{
    scanner->LoadSettings();
    const struct
    {
        LONG width;
        int bytes;
    } widths[] = {{5103, 5104}, {5104, 5104}, {1, 2}};
    // The line byte count is the width rounded up to even: 5103 gives 5104 and 1 gives 2.
    for (const auto& w : widths)
    {
        scanner->m_Values[REG_WINDOW_WIDTH_DEFAULT].SetValue(w.width);
        scanner->CopySettings(NULL);
        EXPECT_EQ(w.bytes, scanner->nBytesPerLine) << w.width;
    }

    // Offset byte 2 is set apart to show that the default reaches only the first two.
    scanner->byOffset[0][2] = 77;
    scanner->m_Values[REG_GAIN_DEFAULT].SetValue(0x1FF);
    scanner->m_Values[REG_LED_DEFAULT].SetValue(0x12345);
    // Defaults are cut to their field: gain 0x1FF keeps 0xFF and LED 0x12345 keeps 0x2345. The LED
    // value lands in both the gray and the in-use words.
    EXPECT_EQ(nullptr, scanner->TryApplyDefaultAdjustValues());
    EXPECT_EQ(3, scanner->byOffset[0][0]);
    EXPECT_EQ(3, scanner->byOffset[0][1]);
    EXPECT_EQ(77, scanner->byOffset[0][2]);
    EXPECT_EQ(0xFF, scanner->byGain[0][1]);
    EXPECT_EQ(0x2345, scanner->wLedGray[0][LED_GREEN]);
    EXPECT_EQ(0x2345, scanner->wLedInUse[1][LED_BLUE]);

    CSetting other;
    // On another setting object the same defaults apply, and that object is returned.
    EXPECT_EQ(&other, static_cast<CSetting*>(scanner->ApplyDefaultAdjustValues(&other)));
    EXPECT_EQ(0xFF, other.byGain[0][0]);

    tagSETTING copy = {};
    scanner->nScanMode = 509;
    // Copying into a tagSETTING returns 0 and carries over the scan mode and the LED words.
    EXPECT_EQ(0, scanner->CopySettings(&copy));
    EXPECT_EQ(509, copy.nScanMode);
    EXPECT_EQ(0x2345, copy.wLedInUse[0][LED_RED]);
}
} // namespace
