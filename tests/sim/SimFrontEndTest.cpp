// The front end answers the E1 registers the way the adjustments invert: the offset, LED and gain
// steps each land in one pass on a healthy unit, measured here straight from the returned lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CMsgBuffer.h"
#include "SimScanFixture.h"

namespace
{
const int kOffsetTarget = 96;
const int kGainTarget = 2702;
const int kLedTarget = 2048;

// The offset register that brings a dark level L to the target T (front end of this model).
int OffsetFor(int level, int gain, int offset, int target)
{
    double k = 416 / (288.3 - gain);
    k = k / 1.4429413805064168;
    k = k * -2.4;
    k = 1350 / k;
    const double r = offset - ((level - target) * 0.000244140625) * k;
    return std::clamp(int(r), 0, 255);
}

// The gain register that brings a white level L to the target T.
int GainFor(int level, int gain, int target)
{
    const long long p = (3LL * gain + 656) * target;
    const long long q = (351LL - gain) * level;
    return int(std::clamp((351 * p - 656 * q) / (p + 3 * q), 0LL, 255LL));
}

int MinOfSide(const ScanPage& page, int side)
{
    int m = 4096;
    for (int p = 0; p < page.channels; p++)
        m = std::min(m, page.Min(p, side));
    return m;
}

// The largest dark-subtracted cell mean of one plane of one side.
double WhiteLevel(const ScanPage& lit, const ScanPage& dark, int plane, int side)
{
    double best = 0;
    for (int x = 0; x < lit.pixels; x++)
        best = std::max(best, lit.Mean(plane, side, x) - dark.Mean(plane, side, x));
    return best;
}

class FrontEndTest : public SimScanTest
{
protected:
    void Set(const int gain[2], const int offset[2], const int led[2][3]) { Registers(gain, offset, led); }
};

TEST_F(FrontEndTest, OnePassRunLandsOnTheTargets)
{
    struct Case
    {
        int dpi;
        int ref[3];
        int led[3]; // the LED words the light step should reach
    };
    const Case cases[] = {{600, {1000, 1800, 1100}, {2860, 5155, 3150}}, {300, {500, 920, 540}, {1432, 2581, 1577}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        Configure(c.dpi, 3, 12, true, 8);
        int gain[2] = {0, 0}, offset[2] = {0, 0};
        int led[2][3] = {{1023, 1023, 1023}, {1023, 1023, 1023}};

        // 1. Offset from the smallest dark cell: 0 -> 7.
        Set(gain, offset, led);
        ScanPage dark = ScanAndRead(255);
        for (int s = 0; s < 2; s++)
            offset[s] = OffsetFor(MinOfSide(dark, s), gain[s], offset[s], kOffsetTarget);
        EXPECT_EQ(7, offset[0]);
        EXPECT_EQ(7, offset[1]);

        // 2. LEDs: at the reference words, each colour's level scales to the target.
        for (int s = 0; s < 2; s++)
            std::copy(c.ref, c.ref + 3, led[s]);
        Set(gain, offset, led);
        dark = ScanAndRead(255);
        ScanPage lit = ScanAndRead(254);
        for (int s = 0; s < 2; s++)
            for (int p = 0; p < 3; p++)
            {
                led[s][p] = int(kLedTarget * c.ref[p] / WhiteLevel(lit, dark, p, s));
                EXPECT_NEAR(c.led[p], led[s][p], c.led[p] * 0.01) << "side " << s << " colour " << p;
            }

        // 3. Gain from the weakest colour's maximum (about 2048): 0 -> 38.
        Set(gain, offset, led);
        dark = ScanAndRead(255);
        lit = ScanAndRead(254);
        for (int s = 0; s < 2; s++)
        {
            double level = 4096;
            for (int p = 0; p < 3; p++)
                level = std::min(level, WhiteLevel(lit, dark, p, s));
            EXPECT_NEAR(2048, level, 2048 * 0.01);
            gain[s] = GainFor(int(level), gain[s], kGainTarget);
        }
        EXPECT_EQ(38, gain[0]);
        EXPECT_EQ(38, gain[1]);

        // 4. Offset again at the new gain: 7 -> 12, and the smallest dark cell ends in [96, 105).
        Set(gain, offset, led);
        dark = ScanAndRead(255);
        for (int s = 0; s < 2; s++)
            offset[s] = OffsetFor(MinOfSide(dark, s), gain[s], offset[s], kOffsetTarget);
        EXPECT_EQ(12, offset[0]);
        EXPECT_EQ(12, offset[1]);
        Set(gain, offset, led);
        dark = ScanAndRead(255);
        lit = ScanAndRead(254);
        for (int s = 0; s < 2; s++)
        {
            EXPECT_GE(MinOfSide(dark, s), 96);
            EXPECT_LT(MinOfSide(dark, s), 105);
            // The raw white that the checks after the adjustment see.
            for (int p = 0; p < 3; p++)
                EXPECT_NEAR(2790, lit.Max(p, s), 2790 * 0.02);
        }
    }
}

TEST_F(FrontEndTest, ResponseRisesWithGainFallsWithOffsetAndIsLinearInTheLed)
{
    Configure(300, 3, 12, false, 4);
    auto whiteAt = [&](int gain, int offset, int ledWord)
    {
        Registers(gain, offset, ledWord, ledWord, ledWord);
        ScanPage dark = ScanAndRead(255);
        ScanPage lit = ScanAndRead(254);
        return std::make_pair(WhiteLevel(lit, dark, 0, 0), dark.Mean(0, 0, 1000));
    };
    double last = 0;
    for (int g : {0, 40, 100, 180, 255})
    {
        const double level = whiteAt(g, 0, 300).first;
        EXPECT_GT(level, last) << "gain " << g;
        last = level;
    }
    last = 4096;
    for (int o : {0, 5, 10, 20, 40})
    {
        const double dark = whiteAt(0, o, 300).second;
        EXPECT_LT(dark, last) << "offset " << o;
        last = dark;
    }
    // Dark-subtracted level per LED step stays the same from a small word to a large one.
    const double perStep = whiteAt(0, 0, 200).first / 200;
    for (int l : {400, 800, 1600})
        EXPECT_NEAR(perStep, whiteAt(0, 0, l).first / l, perStep * 0.01) << "LED " << l;
    EXPECT_NEAR(0, whiteAt(0, 0, 0).first, 3);
}
} // namespace

namespace
{
TEST_F(FrontEndTest, GrayAddsTheLitLedsAndDropoutLeavesOneUnlit)
{
    auto whiteOf = [&](int channels, BYTE dropout, int plane)
    {
        scanner->byDropoutColour[SIDE_FRONT] = dropout;
        Configure(300, channels, 12, false, 4);
        Registers(0, 0, 0, 0, 0);
        ScanPage dark = ScanAndRead(255);
        Registers(0, 0, 300, 500, 300);
        ScanPage lit = ScanAndRead(254);
        return WhiteLevel(lit, dark, plane, 0);
    };
    const double r = whiteOf(3, 0, 0), g = whiteOf(3, 0, 1), b = whiteOf(3, 0, 2);
    EXPECT_NEAR(r + g + b, whiteOf(1, 0, 0), (r + g + b) * 0.02);
    // Dropout green: gray loses green's share, a colour scan's green plane goes dark.
    EXPECT_NEAR(r + b, whiteOf(1, 2, 0), (r + b) * 0.02);
    EXPECT_LT(whiteOf(3, 2, 1), 5);
    EXPECT_NEAR(r, whiteOf(3, 2, 0), r * 0.01);
}

TEST_F(FrontEndTest, OwnShadingFlattensTheCellsAndTheHostTablesApplyByCode)
{
    Configure(300, 3, 12, true, 4);
    Registers(38, 12, 1432, 2581, 1577);
    auto spread = [](const ScanPage& page, int plane, int side)
    {
        double lo = 4096, hi = 0;
        for (int x = 0; x < page.pixels; x++)
        {
            lo = std::min(lo, page.Mean(plane, side, x));
            hi = std::max(hi, page.Mean(plane, side, x));
        }
        return hi - lo;
    };
    ScanPage raw = ScanAndRead(254);
    EXPECT_GT(spread(raw, 1, 0), 60); // the cells' own response
    scanner->bScannerFlag = 1;
    scanner->SetWindow(0, nullptr);
    scanner->SetWindow(1, nullptr);
    ScanPage own = ScanAndRead(254);
    EXPECT_LT(spread(own, 1, 0), 8);
    EXPECT_LT(spread(own, 1, 1), 8);

    // Host tables: the green white table at half gain halves green only, on both sides; the
    // neutral tables of the other codes leave their planes alone.
    for (BYTE code : {0x00, 0x40, 0x04, 0x44, 0x08, 0x48})
    {
        std::vector<WORD> table(5120, (code & 0x40) ? 0 : (code == 0x04 ? 128 : 256));
        CMsgBuffer data(10244);
        data.SetByte(0, code);
        for (size_t i = 0; i < table.size(); i++)
            data.SetWord(int(4 + 2 * i), table[i]);
        device->Execute(std::vector<BYTE>{0x2A, 0, 0x90, 0, 0, 0, 0, 0x28, 0x04, 0}.data(), 10, SimDir::Out,
                        static_cast<BYTE*>(data.GetData()), 10244);
    }
    ScanPage shaded = ScanAndRead(254);
    for (int side = 0; side < 2; side++)
    {
        EXPECT_NEAR(own.Mean(1, side, 1000) / 2, shaded.Mean(1, side, 1000), 3);
        EXPECT_NEAR(own.Mean(0, side, 1000), shaded.Mean(0, side, 1000), 3);
        EXPECT_NEAR(own.Mean(2, side, 1000), shaded.Mean(2, side, 1000), 3);
    }
}
} // namespace
