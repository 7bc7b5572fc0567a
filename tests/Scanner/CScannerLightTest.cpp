// The lamp and front end adjustment of the current mode end to end against the simulated unit:
// one pass lands the dark level, the white level and the LEDs on their targets, the unit holds
// what the tool logged and stored, and faulty units end in range without hanging.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AdjustmentTestUtil.h"
#include "CSumBuf.h"
#include "ScannerFixture.h"
#include "SimFaults.h"
#include "SimPhysicalFaults.h"

namespace
{
// Opcode of the scan command: the fault rule below matches on it, and the scan count that bounds
// each faulty-unit run counts it.
const BYTE kScan = 0x1B;

// Each test starts from an open unit with its stored settings loaded. TearDown empties the
// scanner's message lists so that messages posted by one test are not seen by the next.
class LampAnaproTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        OpenScanner();
        scanner->LoadSettings();
    }
    void TearDown() override { scanner->ResetMessageLists(); }

    // Selects the adjustment mode at 12 bits per sample. Clearing bDuplex first means a 0 found
    // after an adjustment shows that the adjustment put the flag back, not that it never changed
    // it.
    void Mode(int channels, int dpi)
    {
        scanner->SelectAdjustMode(channels, 12, dpi);
        scanner->bDuplex = 0; // the adjustment scans both sides and must put this back
    }

    // The smallest dark cell of each side with the values in use.
    std::vector<int> DarkMinimum()
    {
        // Mode 255 is the dark scan. The measuring tests see every cell at the unit's dark level
        // with it, so these minima are dark cells measured with the offsets the adjustment left.
        scanner->nScanMode = 255;
        CSumBuf sums, front, back;
        scanner->MeasurePixelSums(sums);
        // The sums hold both sides in one buffer. The split lets each side's minimum be taken on
        // its own, with the front first in the returned pair.
        sums.SplitFrontBack(front, back);
        return {int(front.GetMin()), int(back.GetMin())};
    }
};

// One parameter set: channels is 3 for colour and 1 for gray, as the test names built below show.
struct ModeCase
{
    int channels;
    int dpi;
};

class LampAnaproModes : public LampAnaproTest, public ::testing::WithParamInterface<ModeCase>
{
};

// One call must return 1. The values it logged last must then be exactly what the scanner holds
// and what the simulated unit was last programmed with.
TEST_P(LampAnaproModes, LandsOnTheTargetsInOnePass)
{
    const ModeCase m = GetParam();
    Mode(m.channels, m.dpi);
    LogCapture log("lamp-anapro");
    ASSERT_EQ(1, scanner->AdjustLampAnapro());
    // First and Last parse the first or last log line with the given prefix, using the format.
    // Each size assertion stops the test before any indexing if a line is missing or has a
    // different form.
    const std::vector<int> firstOffset = log.First("\tOffset Front : ", "%d, Back : %d", 2);
    const std::vector<int> lastOffset = log.Last("\tOffset Front : ", "%d, Back : %d", 2);
    const std::vector<int> gain = log.Last("\tGain Front : ", "%d, Back : %d", 2);
    const std::vector<int> led = log.Last("\tLED(R, G, B) Front : ", "(%d, %d, %d), Back : (%d, %d, %d)", 6);
    ASSERT_EQ(2u, firstOffset.size());
    ASSERT_EQ(2u, lastOffset.size());
    ASSERT_EQ(2u, gain.size());
    ASSERT_EQ(6u, led.size());

    EXPECT_EQ(0, scanner->bDuplex);
    const BYTE* g = scanner->byGain[AFE_GROUP_CURRENT];
    const BYTE* o = scanner->byOffset[AFE_GROUP_CURRENT];
    // The front's gain and offset go to these four front-end bytes of the current group, and the
    // back's go to the other four. All four bytes of a side must carry the one logged value.
    for (int b : {AFE_FIRST0, AFE_FRONT_RED, AFE_FRONT_GREEN, AFE_FRONT_BLUE})
    {
        EXPECT_EQ(gain[0], g[b]);
        EXPECT_EQ(lastOffset[0], o[b]);
    }
    for (int b : {AFE_FIRST1, AFE_BACK_RED, AFE_BACK_GREEN, AFE_BACK_BLUE})
    {
        EXPECT_EQ(gain[1], g[b]);
        EXPECT_EQ(lastOffset[1], o[b]);
    }
    for (int c = 0; c < 3; c++)
    {
        EXPECT_EQ(led[c], scanner->wLedInUse[SIDE_FRONT][LED_RED + c]);
        EXPECT_EQ(led[3 + c], scanner->wLedInUse[SIDE_BACK][LED_RED + c]);
    }

    // The unit measured with these gains and LEDs; the last offset is computed after the last
    // scan, so it still holds the first one.
    const SimAfeRegisters held = HeldRegisters(*device);
    // s is the side and c the colour. The LED words of side s are led[3 * s + c] because the log
    // line lists the front triple before the back triple.
    for (int s = 0; s < 2; s++)
        for (int c = 0; c < 3; c++)
        {
            EXPECT_EQ(gain[s], held.gain[s][c]) << s << c;
            EXPECT_EQ(led[3 * s + c], held.led[s][c]) << s << c;
            EXPECT_EQ(firstOffset[s], held.offset[s][c]) << s << c;
        }
    if (m.channels == 3)
    {
        for (int s = 0; s < 2; s++)
            EXPECT_LT(firstOffset[s], lastOffset[s]) << "the gain raised the dark level, the offset must follow";
        // Every colour at full light clips; each lands near half the range.
        for (int v : led)
        {
            EXPECT_GT(v, 0);
            EXPECT_LT(v, 8191);
        }
        for (int s = 0; s < 2; s++)
        {
            EXPECT_GE(gain[s], 30);
            EXPECT_LE(gain[s], 45);
        }
        int front = 0, back = 0;
        // Kind 0 measures again with the values now held. Both sides must land within 60 of 2702.
        scanner->MeasureLightLevels(0, &front, &back);
        EXPECT_NEAR(2702, front, 60);
        EXPECT_NEAR(2702, back, 60);
    }
    else
    {
        // Gray is the sum of the three LEDs: already above the target at gain 0.
        EXPECT_EQ(0, gain[0]);
        EXPECT_EQ(0, gain[1]);
    }
    // After the final offset, the darkest cell of each side must lie in [96, 105).
    for (int dark : DarkMinimum())
    {
        EXPECT_GE(dark, 96);
        EXPECT_LT(dark, 105);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LampAnaproModes,
                         ::testing::Values(ModeCase{3, 600}, ModeCase{3, 300}, ModeCase{3, 200}, ModeCase{1, 300}),
                         [](const auto& info) {
                             return std::string(info.param.channels == 3 ? "Colour" : "Gray") +
                                    std::to_string(info.param.dpi);
                         });

TEST_F(LampAnaproTest, UsesTheReferencesOfItsResolution)
{
    struct Case
    {
        int dpi;
        int ref[3];
    };
    // 200 and 300 dpi share one reference triple. 600 dpi uses a larger triple for each of the
    // three colours.
    const Case cases[] = {{200, {500, 920, 540}}, {300, {500, 920, 540}}, {600, {1000, 1800, 1100}}};
    for (const Case& c : cases)
    {
        Mode(3, c.dpi);
        LogCapture log("light-references");
        scanner->LightAdjustment();
        // The expected list holds the triple twice, front then back, because both sides use the
        // same references.
        EXPECT_EQ(std::vector<int>({c.ref[0], c.ref[1], c.ref[2], c.ref[0], c.ref[1], c.ref[2]}),
                  log.Last("\tLEDRef(R, G, B) Front : ", "(%d, %d, %d), Back : (%d, %d, %d)", 6))
            << c.dpi;
    }
}

TEST_F(LampAnaproTest, AimsAtTheTargetOfItsColourSwitches)
{
    struct Case
    {
        const char* name;
        int channels;
        BYTE dropout[2]; // front, back
        int target;      // of both sides: p x 4096 / 100, below the colour maximum
    };
    // All three values follow the formula above: p = 50 gives 50 x 4096 / 100 = 2048, and p = 25
    // gives 1024. A dropped colour on either side lowers the target of both sides to 1515, since
    // one target serves both.
    const Case cases[] = {
        {"colour", 3, {0, 0}, 2048},
        {"dropout on the front", 3, {1, 0}, 1515},
        {"dropout on the back", 3, {0, 2}, 1515},
        {"gray", 1, {0, 0}, 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mode(c.channels, 300);
        scanner->byDropoutColour[SIDE_FRONT] = c.dropout[0];
        scanner->byDropoutColour[SIDE_BACK] = c.dropout[1];
        LogCapture log("light-target");
        scanner->LightAdjustment();
        const std::vector<int> max = log.Last("\tColorMaxLevel : Front ", "%d, Back %d", 2);
        ASSERT_EQ(2u, max.size());
        // The target must lie below the colour maximum logged for each side.
        EXPECT_GT(max[0], c.target);
        EXPECT_GT(max[1], c.target);
        EXPECT_EQ(std::vector<int>({c.target, c.target}),
                  log.Last("\tTarget(Color) Front : ", "%d, Back : %d", 2));
    }
}

TEST_F(LampAnaproTest, ResetsTheShadingTablesToNeutral)
{
    Mode(3, 300);
    scanner->AdjustLampAnapro();
    std::vector<BYTE> codes;
    // Only records whose command block has at least 9 bytes, with 0x2A first and 0x90 third, are
    // table writes. All other commands of the adjustment are skipped.
    for (const SimRecord& r : Records())
    {
        if (r.cdb.size() < 9 || r.cdb[0] != 0x2A || r.cdb[2] != 0x90)
            continue;
        // Bytes 6 to 8 form a 24-bit big-endian length, which must be 10244 for every table.
        EXPECT_EQ(10244u, (DWORD(r.cdb[6]) << 16) | (DWORD(r.cdb[7]) << 8) | r.cdb[8]);
        ASSERT_GE(r.dataOut.size(), 8u);
        codes.push_back(r.dataOut[0]);
        // high is 1 for codes without bit 0x40 and 0 for codes with it. For example, 0x04 gives 1
        // and 0x44 gives 0, so bytes 4 and 6 of the header follow the code.
        const BYTE high = r.dataOut[0] & 0x40 ? 0 : 1;
        EXPECT_EQ(std::vector<BYTE>({0, 0, 0, high, 0, high, 0}),
                  std::vector<BYTE>(r.dataOut.begin() + 1, r.dataOut.begin() + 8));
    }
    // Six tables in this order: the codes go up by 0x04, and each code is followed by the same
    // code with 0x40 set.
    EXPECT_EQ(std::vector<BYTE>({0x00, 0x40, 0x04, 0x44, 0x08, 0x48}), codes);
}

TEST_F(LampAnaproTest, RestoresTheDuplexFlagWhenAScanFails)
{
    Mode(3, 300);
    SimFaultRule rule;
    rule.opcode = kScan;
    rule.skip = 3;
    SimAddFault(*device, rule);
    // The fault on the scan opcode makes the adjustment throw. ErrorOf turns the throw into
    // non-empty text, and afterwards the flags set by Mode must be back in place.
    EXPECT_NE("", ErrorOf([&] { scanner->AdjustLampAnapro(); }));
    EXPECT_EQ(0, scanner->bDuplex);
    EXPECT_EQ(3u, scanner->wChannels) << "the light step puts the channel count back";
}

TEST_F(LampAnaproTest, FaultyUnitsEndInRange)
{
    struct Case
    {
        const char* what;
        std::function<void(SimPhysicalFaults&)> fault;
        std::function<void(CScanner&)> check;
    };
    // A healthy run comes first, before any fault is set, so the weak-LED case has a front red
    // drive to compare against.
    WORD healthyRed = 0;
    {
        Mode(3, 300);
        scanner->AdjustLampAnapro();
        healthyRed = scanner->wLedInUse[SIDE_FRONT][LED_RED];
    }
    const Case cases[] = {
        {"a weak LED is driven harder", [](SimPhysicalFaults& f) { f.ledStrength[0][0] = 0.5; },
         [&](CScanner& s) {
             // An LED at half strength should need about twice the drive: the ratio must be 2.0
             // within 0.1.
             EXPECT_NEAR(2.0, double(s.wLedInUse[SIDE_FRONT][LED_RED]) / healthyRed, 0.1);
         }},
        {"a dead side ends at the largest gain",
         [](SimPhysicalFaults& f) { f.deadSide[1] = true; },
         [](CScanner& s) {
             // A dead back side drives its gain to 255, while the healthy front still lands inside
             // its normal gain range.
             EXPECT_EQ(255, s.byGain[AFE_GROUP_CURRENT][AFE_BACK_RED]);
             EXPECT_GT(s.byGain[AFE_GROUP_CURRENT][AFE_FRONT_RED], 30);
             EXPECT_LT(s.byGain[AFE_GROUP_CURRENT][AFE_FRONT_RED], 45);
         }},
        {"a plane stuck at full scale", [](SimPhysicalFaults& f) {
             f.stuckSide = 0;
             f.stuckColour = 1;
         },
         [](CScanner&) {}},
        {"a dark level the offset cannot reach", [](SimPhysicalFaults& f) { f.darkLevel[0] = f.darkLevel[1] = 2500; },
         [](CScanner& s) { EXPECT_EQ(255, s.byOffset[AFE_GROUP_CURRENT][AFE_FRONT_RED]); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The faults are reset to defaults before each case so that only that case's fault is
        // active. Mode then clears bDuplex again.
        SimFaultsOf(*device) = SimPhysicalFaults();
        c.fault(SimFaultsOf(*device));
        Mode(3, 300);
        // Scans are counted before and after the run, so the difference bounds this adjustment
        // alone and catches a loop that never settles.
        const DWORD scans = SimCommandCount(*device, kScan);
        // The outer check requires that nothing was thrown. The inner check requires a return
        // value of 1.
        EXPECT_EQ("", ErrorOf([&] { EXPECT_EQ(1, scanner->AdjustLampAnapro()); }));
        // Offset, two full-light pairs, the reference pair, gain pair, offset.
        EXPECT_LE(SimCommandCount(*device, kScan) - scans, 12u);
        for (int s = 0; s < 2; s++)
            for (int w = 0; w < LED_WORDS; w++)
                EXPECT_LE(scanner->wLedInUse[s][w], 8191);
        c.check(*scanner);
    }
}
} // namespace
