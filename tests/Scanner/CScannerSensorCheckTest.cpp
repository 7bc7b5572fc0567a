// The sensor connection check against the simulated unit: a healthy unit passes with each side lit
// in turn, each faulty side gives its own message and error, and the scan settings are exactly
// as before on every way out.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Afx.h"
#include "CCmdError.h"
#include "ScannerFixture.h"
#include "SimPhysicalFaults.h"

namespace fs = std::filesystem;

namespace
{
// The exact error texts the check throws for each side; Run compares them whole.
const char kBackError[] = "Back Image sensor connect check error.\n Please check connector and sensor glass.";
const char kFrontError[] = "Front Image sensor connect check error.\n Please check connector and sensor glass.";

// Every message the scanner shows through the hook, kept as text and caption. Tests clear it
// before the step they check.
std::vector<std::pair<std::string, std::string>> g_shown;
void RecordShown(LPCSTR text, LPCSTR caption) { g_shown.emplace_back(text, caption); }

// One E1 page as the tests read it: two 20-byte side blocks (side 0 front, side 1 back). Each
// block holds three gain bytes, three offset bytes from byte 4, and three big-endian LED words
// from byte 8.
struct AdjustPage
{
    int gain[2][3];
    int offset[2][3];
    int led[2][3];
};

class SensorCheckTest : public ScannerTest
{
protected:
    // Puts in settings the check would not choose itself, then snapshots the settings base so
    // every test can prove they were restored. The records are cleared last, so only the check's
    // own commands are seen.
    void SetUp() override
    {
        OpenScanner();
        // The settings an earlier step left: none of them is the check's own.
        scanner->SelectAdjustMode(1, 12, 600);
        scanner->nScanMode = 0;
        scanner->bDuplex = 0;
        scanner->SetPixelsPerLine(1000);
        scanner->SetLineCount(321);
        for (int i = 0; i < AFE_GROUP_BYTES; i++)
        {
            scanner->byGain[0][i] = BYTE(30 + i);
            scanner->byOffset[0][i] = BYTE(5 + i);
        }
        for (int side = 0; side < 2; side++)
            for (int w = 0; w < LED_WORDS; w++)
                scanner->wLedInUse[side][w] = WORD(2000 + w);
        scanner->byLampColour[0] = 2;
        scanner->byDropoutColour[1] = 1;
        scanner->byFilter = 3;
        // SettingsAsBefore compares this snapshot with memcmp, so it must follow every change made
        // here. A test that changes more must take the snapshot again.
        std::memcpy(&before, static_cast<tagSETTING*>(scanner.get()), sizeof before);
        g_shown.clear();
        SetScanMessageProc(&RecordShown);
        device->ClearRecords();
    }
    void TearDown() override { SetScanMessageProc(nullptr); }

    bool SettingsAsBefore() const
    {
        return std::memcmp(&before, static_cast<tagSETTING*>(scanner.get()), sizeof before) == 0;
    }
    // The adjust data pages the unit received, in order.
    std::vector<AdjustPage> AdjustPages() const
    {
        // Only commands with opcode 0xE1 and exactly 40 bytes out count as adjust pages; all other
        // traffic is skipped.
        std::vector<AdjustPage> pages;
        for (const SimRecord& r : device->Records())
        {
            if (r.cdb.empty() || r.cdb[0] != 0xE1 || r.dataOut.size() != 40)
                continue;
            AdjustPage p;
            for (int s = 0; s < 2; s++)
                for (int c = 0; c < 3; c++)
                {
                    const BYTE* d = r.dataOut.data() + s * 20;
                    p.gain[s][c] = d[c];
                    p.offset[s][c] = d[4 + c];
                    // LED words come high byte first, so bytes 0x1F 0xFF give 8191.
                    p.led[s][c] = d[8 + 2 * c] << 8 | d[9 + 2 * c];
                }
            pages.push_back(p);
        }
        return pages;
    }
    // The error text of the check, empty when it passed.
    std::string Run()
    {
        // Returns an empty string when nothing is thrown. A thrown CCmdError is owned and deleted
        // here, and its message becomes the result.
        try
        {
            scanner->CheckSensorConnected();
            return "";
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
            CString text;
            return (LPCSTR)own->GetErrorMessage(text);
        }
    }

    tagSETTING before;
};

// A passing check sends two pages: first with only the back lit, then only the front. Each uses
// gain 100 and offset 0, with the lit side's LEDs at 8191 and the other side's at 0.
TEST_F(SensorCheckTest, HealthyUnitPassesWithTheBackLitFirstThenTheFront)
{
    EXPECT_EQ("", Run());
    EXPECT_TRUE(g_shown.empty());
    EXPECT_TRUE(SettingsAsBefore());
    const std::vector<AdjustPage> pages = AdjustPages();
    ASSERT_EQ(2u, pages.size());
    for (int pass = 0; pass < 2; pass++)
    {
        const int lit = pass == 0 ? 1 : 0;
        for (int s = 0; s < 2; s++)
            for (int c = 0; c < 3; c++)
            {
                EXPECT_EQ(100, pages[pass].gain[s][c]);
                EXPECT_EQ(0, pages[pass].offset[s][c]);
                EXPECT_EQ(s == lit ? 8191 : 0, pages[pass].led[s][c]) << pass << "/" << s << "/" << c;
            }
    }
}

// The back is checked first, so a back fault stops after one page and a front fault after two.
// Either way exactly one message is shown and the settings are restored.
TEST_F(SensorCheckTest, EachFaultySideGivesItsOwnMessageAndStopsThere)
{
    const struct
    {
        const char* name;
        void (*fault)(SimPhysicalFaults&);
        const char* shownPrefix;
        const char* error;
        size_t scans;
    } cases[] = {
        {"dead back", [](SimPhysicalFaults& f) { f.deadSide[1] = true; }, "BACK MIN : ", kBackError, 1},
        {"dead front", [](SimPhysicalFaults& f) { f.deadSide[0] = true; }, "FRON MIN : ", kFrontError, 2},
        {"weak back blue", [](SimPhysicalFaults& f) { f.ledStrength[1][2] = 0.02; }, "BACK MIN : ", kBackError, 1},
        {"weak front green", [](SimPhysicalFaults& f) { f.ledStrength[0][1] = 0.02; }, "FRON MIN : ", kFrontError, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Faults are reset for each case so one case's fault does not carry into the next.
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.fault(SimFaultsOf(*device));
        device->ClearRecords();
        g_shown.clear();
        EXPECT_EQ(c.error, Run());
        ASSERT_EQ(1u, g_shown.size());
        // rfind from position 0 returns 0 only when the text starts with the prefix.
        EXPECT_EQ(0u, g_shown[0].first.rfind(c.shownPrefix, 0)) << g_shown[0].first;
        EXPECT_EQ("Sensor Light Error", g_shown[0].second);
        EXPECT_EQ(c.scans, AdjustPages().size());
        EXPECT_TRUE(SettingsAsBefore());
    }
}

TEST_F(SensorCheckTest, ShownLevelIsTheDarkestCellOfTheLitSide)
{
    SimFaultsOf(*device).deadSide[1] = true;
    EXPECT_EQ(kBackError, Run());
    ASSERT_EQ(1u, g_shown.size());
    // With no light the darkest back cell is the dark level at gain 100 (about 2 x 154).
    int level = -1;
    // Rebuilding the text with to_string shows the prefix is followed by the bare number, with no
    // padding or trailing text.
    ASSERT_EQ(1, std::sscanf(g_shown[0].first.c_str(), "BACK MIN : %d", &level));
    EXPECT_GT(level, 250);
    EXPECT_LT(level, 340);
    EXPECT_EQ("BACK MIN : " + std::to_string(level), g_shown[0].first);
}

// A single failure at the read, at 0x1B or at the page send leaves the check through the same
// CCmdError with its sense intact. Nothing is shown and the settings are still restored.
TEST_F(SensorCheckTest, CommandErrorsPassUnchangedWithTheSettingsPutBack)
{
    const struct
    {
        BYTE opcode;
        SimSense sense;
    } cases[] = {{0x28, SimSense{3, 0x80, 0x00}}, {0x1B, SimSense{3, 0x80, 0x01}}, {0xE1, SimSense{5, 0x24, 0x00}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.opcode));
        device->FailNext(c.opcode, 1, c.sense);
        try
        {
            scanner->CheckSensorConnected();
            // Reached only if the check returns despite the injected error.
            ADD_FAILURE();
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
            EXPECT_TRUE(own->IsSense(c.sense.key, c.sense.asc, c.sense.ascq));
        }
        EXPECT_TRUE(g_shown.empty());
        EXPECT_TRUE(SettingsAsBefore());
    }
}

TEST_F(SensorCheckTest, FlatbedFormatBeforeTheCheckStillScansAsFeeder)
{
    // The format changes after SetUp, so the snapshot is retaken. The check still passes with two
    // pages and puts the format back.
    scanner->byScanFormat = 32;
    std::memcpy(&before, static_cast<tagSETTING*>(scanner.get()), sizeof before);
    EXPECT_EQ("", Run());
    EXPECT_TRUE(SettingsAsBefore());
    EXPECT_EQ(2u, AdjustPages().size());
}

TEST_F(SensorCheckTest, ProfileGivesTheLedValueAndTheFeederLimit)
{
    // The profile lives under a fresh XDG_CONFIG_HOME, and the registry layer is reset before and
    // after, so values written here stay out of other tests.
    const fs::path dir = fs::path(testing::TempDir()) / "sxh-sensor-check";
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    SxhRegistryResetForTest();
    {
        CWinApp app("SXH480 Tool");
        app.SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        // The LED value is written after LoadSettings and is still used, so the check reads it
        // from the profile each time it runs.
        scanner->LoadSettings();
        app.WriteProfileInt("Scanner", "ConnectCheckLEDValue", 3000);
        EXPECT_EQ("", Run());
        ASSERT_EQ(2u, AdjustPages().size());
        // 3000 shows in the back red word of the first page and the front blue word of the second,
        // the lit side of each pass.
        EXPECT_EQ(3000, AdjustPages()[0].led[1][0]);
        EXPECT_EQ(3000, AdjustPages()[1].led[0][2]);

        // A limit above what the lit side gives: a level equal to it would still pass.
        app.WriteProfileInt("Scanner", "ConnectCheckLevelMinFeeder", 4096);
        g_shown.clear();
        EXPECT_EQ(kBackError, Run());
        // The flatbed limit is not the one a feeder scan uses.
        app.WriteProfileInt("Scanner", "ConnectCheckLevelMinFeeder", 1);
        app.WriteProfileInt("Scanner", "ConnectCheckLevelMinFlatBet", 4096);
        EXPECT_EQ("", Run());
        EXPECT_TRUE(SettingsAsBefore());
    }
    SxhRegistryResetForTest();
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}
// For the model set here every cell of both pages carries gain 0 instead of 100. The device is
// reopened by name so the new model is taken.
TEST_F(SensorCheckTest, TheH365GroupChecksWithoutGain)
{
    scanner->CloseDevice();
    device->Identity().product = "SX-H365";
    ASSERT_TRUE(scanner->OpenByName(kStiName));
    ASSERT_STREQ("SX-H365", scanner->GetModel());
    scanner->SelectAdjustMode(3, 12, 300);
    device->ClearRecords();
    EXPECT_EQ("", Run());
    const std::vector<AdjustPage> pages = AdjustPages();
    ASSERT_EQ(2u, pages.size());
    for (const AdjustPage& page : pages)
        for (int s = 0; s < 2; s++)
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(0, page.gain[s][c]);
}
} // namespace

namespace
{
// Reads the dark level of a dead back side and uses it as the feeder limit. This shows that a
// level equal to the limit passes and one below it fails.
TEST_F(SensorCheckTest, ALevelEqualToTheLimitPasses)
{
    const fs::path dir = fs::path(testing::TempDir()) / "sxh-sensor-limit";
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    SxhRegistryResetForTest();
    {
        CWinApp app("SXH480 Tool");
        app.SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
        scanner->LoadSettings();
        SimFaultsOf(*device).deadSide[1] = true;
        EXPECT_EQ(kBackError, Run());
        ASSERT_EQ(1u, g_shown.size());
        int level = -1;
        ASSERT_EQ(1, std::sscanf(g_shown[0].first.c_str(), "BACK MIN : %d", &level));
        // The unlit back reads the same dark cells again; the lit front is far above them.
        app.WriteProfileInt("Scanner", "ConnectCheckLevelMinFeeder", level);
        g_shown.clear();
        EXPECT_EQ("", Run());
        // One above the measured level makes the same dark reading fail again.
        app.WriteProfileInt("Scanner", "ConnectCheckLevelMinFeeder", level + 1);
        EXPECT_EQ(kBackError, Run());
        EXPECT_TRUE(SettingsAsBefore());
    }
    SxhRegistryResetForTest();
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}
} // namespace
