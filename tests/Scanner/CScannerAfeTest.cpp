// The first-generation LED, offset and gain adjustments end to end against the simulated unit,
// as the Tabrin panel runs them: convergence on a healthy unit, the values the unit holds
// afterwards, and the failure of each faulty unit they can see, within a bounded number of scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AdjustmentTestUtil.h"
#include "AfeFormulas.h"
#include "Afx.h"
#include "ScannerFixture.h"
#include "SimFaults.h"
#include "SimPhysicalFaults.h"
#include "WinRegistry.h"

namespace
{
const BYTE kScan = 0x1B;

class FirstGenerationTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        scanner->LoadSettings();
        Guard();
    }
    void TearDown() override { scanner->ResetMessageLists(); }

    // An adjustment that never ends must fail here, not hang: after more scans than the LED and
    // gain searches may make, the unit stops answering SCAN.
    void Guard()
    {
        SimClearFaultRules(*device);
        SimFaultRule guard;
        guard.opcode = kScan;
        guard.skip = 400;
        guard.times = kSimFaultForever;
        guard.sense = SimSense::Of(5, 0x2C00);
        SimAddFault(*device, guard);
    }

    DWORD Scans() { return SimCommandCount(*device, kScan); }
};

struct ModeCase
{
    int channels;
    int dpi;
};

class FirstGenerationModes : public FirstGenerationTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(FirstGenerationModes, ConvergesOnTheHealthyUnit)
{
    const ModeCase m = GetParam();
    scanner->SelectAdjustMode(m.channels, 12, m.dpi);
    LogCapture log("first-generation");
    ASSERT_EQ("", ErrorOf([&] { scanner->AdjustLED(); }));

    // Every LED that reaches the unit settled below full power (gray hardly lights blue); in
    // colour the opposite LEDs give no light here, so their searches end at full power.
    for (int s = 0; s < 2; s++)
    {
        for (int w = LED_RED; w <= (m.channels == 3 ? LED_BLUE : LED_GREEN); w++)
        {
            EXPECT_GT(scanner->wLedAdjusted[s][w], 1) << s << w;
            EXPECT_LT(scanner->wLedAdjusted[s][w], 8191) << s << w;
        }
        for (int w = LED_OPP_RED; m.channels == 3 && w <= LED_OPP_BLUE; w++)
            EXPECT_EQ(8191, scanner->wLedAdjusted[s][w]) << s << w;
    }

    const DWORD before = Scans();
    ASSERT_EQ("", ErrorOf([&] { scanner->GainOffsetLoop(); }));
    // Offset, two gain passes, offset.
    EXPECT_EQ(4u, Scans() - before);

    const BYTE* g = scanner->byGain[AFE_GROUP_CURRENT];
    const BYTE* o = scanner->byOffset[AFE_GROUP_CURRENT];
    EXPECT_EQ(10, o[0]) << "a dark level within 10..200 keeps the trial offset";
    EXPECT_EQ(10, o[1]);
    EXPECT_EQ(std::vector<int>({g[0], g[1]}), log.Last("Gain Adjustment Front(", "%d), Back(%d)", 2));
    for (int b = 0; b < 2; b++)
    {
        EXPECT_GE(g[b], 35);
        EXPECT_EQ(g[b], scanner->byGain[AFE_GROUP_ADJUSTED][b]);
        EXPECT_EQ(o[b], scanner->byOffset[AFE_GROUP_ADJUSTED][b]);
    }

    // The unit holds the adjusted LEDs; the first-generation registers do not reach it.
    const SimAfeRegisters held = HeldRegisters(*device);
    for (int s = 0; s < 2; s++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(scanner->wLedAdjusted[s][LED_RED + c], held.led[s][c]) << s << c;
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstGenerationModes,
                         ::testing::Values(ModeCase{3, 300}, ModeCase{1, 300}),
                         [](const auto& info) {
                             return std::string(info.param.channels == 3 ? "Colour" : "Gray") +
                                    std::to_string(info.param.dpi);
                         });

TEST_F(FirstGenerationTest, FaultyUnitsFailWithTheirMessage)
{
    struct Case
    {
        const char* what;
        std::function<void(SimPhysicalFaults&)> fault;
        const char* ledError;  // of AdjustLED
        const char* loopError; // of GainOffsetLoop after it
        DWORD loopScans;       // SCANs of the loop
        std::function<void(CScanner&)> check;
    };
    const Case cases[] = {
        {"dark level below the offset range", [](SimPhysicalFaults& f) { f.darkLevel[0] = f.darkLevel[1] = 5; },
         "Adjustment failed.", "Adjustment failed.", 1,
         [](CScanner& s) { EXPECT_EQ(10, s.byOffset[AFE_GROUP_CURRENT][0]) << "the trial offset stays"; }},
        // The white stays above the target whatever the trial gain: the search gives up.
        {"white above the gain target", [](SimPhysicalFaults& f) { f.darkLevel[0] = f.darkLevel[1] = 700; }, "",
         "Adjustment failed.", 1 + 16, [](CScanner&) {}},
        {"dead back side", [](SimPhysicalFaults& f) { f.deadSide[1] = true; }, "", "", 4,
         [](CScanner& s) {
             for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
                 EXPECT_EQ(8191, s.wLedAdjusted[SIDE_BACK][w]) << w;
             for (int w = LED_RED; w <= LED_BLUE; w++)
                 EXPECT_LT(s.wLedAdjusted[SIDE_FRONT][w], 8191) << w;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.fault(SimFaultsOf(*device));
        Guard();
        scanner->SelectAdjustMode(3, 12, 300);
        EXPECT_EQ(c.ledError, ErrorOf([&] { scanner->AdjustLED(); }));
        const DWORD before = Scans();
        EXPECT_EQ(c.loopError, ErrorOf([&] { scanner->GainOffsetLoop(); }));
        EXPECT_EQ(c.loopScans, Scans() - before);
        c.check(*scanner);
    }
}

TEST_F(FirstGenerationTest, StepSearchEndsAfterItsPassesOnAStuckPlane)
{
    SimFaultsOf(*device).stuckSide = 0;
    SimFaultsOf(*device).stuckColour = 0;
    scanner->SelectAdjustMode(3, 12, 300);
    scanner->OffsetAdjustmentStep(); // the dark levels the search subtracts
    scanner->nScanMode = 253;
    // The front red plane reads full scale whatever its LED: that search never settles.
    const DWORD before = Scans();
    ASSERT_EQ("", ErrorOf([&] { scanner->LEDStepSearch(1000, 1000, 23, 24); }));
    EXPECT_EQ(32u, Scans() - before);
}

TEST_F(FirstGenerationTest, FlatbedModeSendsNothing)
{
    scanner->SelectAdjustMode(3, 12, 300);
    scanner->byScanFormat = 32;
    scanner->AdjustLED();
    EXPECT_TRUE(Records().empty());
}

TEST_F(FirstGenerationTest, JobsPostTheirStatusTexts)
{
    scanner->SelectAdjustMode(3, 12, 300);
    TakeStatusTexts(*scanner);
    scanner->LEDAdjustment();
    const std::vector<std::string> led = TakeStatusTexts(*scanner);
    EXPECT_EQ(std::vector<std::string>({"LED Adjustment...", "Offset Adjustment ...", "LED Adjustment..."}), led);
    scanner->AnaproAdjustment();
    EXPECT_EQ(std::vector<std::string>(
                  {"Anapro Adjustment...", "Offset Adjustment ...", "Gain Adjustment...", "Offset Adjustment ..."}),
              TakeStatusTexts(*scanner));
}

TEST_F(FirstGenerationTest, DumpsTheFrontEndRegisters)
{
    LogCapture log("anapro-dump");
    scanner->DumpAnaproRegisters();
    const std::vector<std::string> lines = log.Lines();
    const auto start = std::find(lines.begin(), lines.end(), "Anapro Dump->");
    ASSERT_GE(lines.end() - start, 5);
    // Each of the 32 bytes as two upper-case digits and a blank.
    const std::string& hex = start[1];
    ASSERT_EQ(32u * 3, hex.size());
    for (size_t i = 0; i < hex.size(); i++)
        EXPECT_TRUE(i % 3 == 2 ? hex[i] == ' ' : std::isxdigit((unsigned char)hex[i]) && !std::islower((unsigned char)hex[i]))
            << hex;
    EXPECT_EQ(0u, start[2].rfind("SH PortB = ", 0));
    EXPECT_EQ(0u, start[3].rfind("Bypass Mode = ", 0));
    EXPECT_EQ("Anapro Dump<-", start[4]);
}
TEST_F(FirstGenerationTest, OffsetStepTakesItsProfileValues)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "sxh-afe-profile";
    struct Case
    {
        const char* key;
        int value;
        const char* error;
        int trialOffset; // the offset the step leaves when the level is within its range
        int maxLevel;
    };
    const Case cases[] = {
        {"VBOffsetMin", 20, "", 20, 200},
        {"Offset ADJ Min Data", 160, "Adjustment failed.", 10, 200},
        {"Offset ADJ Max Data", 100, "", 10, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        std::error_code ignored; // the profile's lock file may still be going away
        fs::remove_all(dir, ignored);
        fs::create_directories(dir);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        SxhRegistryResetForTest();
        {
            CWinApp app("SXH480 Tool");
            app.SetRegistryKey("Morva Electronics Inc.\\Holmi-ServiceTool");
            app.WriteProfileInt("Scanner", c.key, c.value);
            scanner->SelectAdjustMode(3, 12, 300);
            LogCapture log("afe-profile");
            EXPECT_EQ(c.error, ErrorOf([&] { scanner->OffsetAdjustmentStep(); }));
            const std::vector<int> front = log.Last("Offset Front or FB Red: ", "%d (Min = %d)", 2);
            ASSERT_EQ(2u, front.size());
            EXPECT_EQ(c.trialOffset, front[0]);
            if (!*c.error)
            {
                EXPECT_EQ(FirstOffsetRegister(front[1], scanner->byGain[AFE_GROUP_CURRENT][0], c.trialOffset, 10,
                                              c.maxLevel),
                          scanner->byOffset[AFE_GROUP_CURRENT][0]);
            }
        }
        SxhRegistryResetForTest();
        unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
TEST_F(ScannerTest, GainSearchTargetOfEachModel)
{
    struct Case
    {
        const char* product;
        int subType;
        BYTE scanFormat;
        int target;
    };
    const Case cases[] = {
        {"SX-H480", 0, 16, 2702}, {"SX-H480", 0, 32, 4000}, {"SX-H365", 0, 16, 3071}, {"SX-780", 2, 16, 3071},
        {"SX-H390", 2, 16, 2702}, {"SX-H380", 0, 16, 3071}, {"SX-7840M", 2, 16, 3685},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.product) + " sub-type " + std::to_string(c.subType));
        scanner->CloseDevice();
        device->Identity().product = c.product;
        ASSERT_TRUE(scanner->OpenByName(kStiName));
        scanner->m_nSensorSubType = c.subType;
        scanner->byScanFormat = c.scanFormat;
        EXPECT_EQ(c.target, scanner->GetTargetLevel());
    }
}
} // namespace
