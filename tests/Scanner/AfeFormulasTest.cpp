// The register arithmetic of the front end and LED adjustments on its own: worked values, the
// fixed points the formulas must keep, the limits of each register and the ranges where 32-bit
// arithmetic would have wrapped.
#include <gtest/gtest.h>

#include "AfeFormulas.h"
#include "CLEDAdjustment.h"

TEST(AfeFormulas, SecondGenerationRegisters)
{
    struct Case
    {
        const char* what;
        int got;
        int want;
    };
    const Case cases[] = {
        {"feeder offset worked value", GetOffsetRegister_Feeder(30, 0, 20, 10), 24},
        {"feeder offset at target", GetOffsetRegister_Feeder(10, 100, 37, 10), 37},
        {"feeder offset clamped low", GetOffsetRegister_Feeder(0, 0, 0, 4000), 0},
        {"feeder offset clamped high", GetOffsetRegister_Feeder(4095, 0, 250, 10), 255},
        {"H480 offset from the power-on dark level", GetOffsetRegister_H480(150, 0, 0, 96), 7},
        {"H480 offset second pass", GetOffsetRegister_H480(141, 38, 7, 96), 12},
        {"H480 offset at target", GetOffsetRegister_H480(96, 38, 12, 96), 12},
        {"H480 offset clamped low", GetOffsetRegister_H480(0, 0, 3, 96), 0},
        {"H480 offset clamped high", GetOffsetRegister_H480(4095, 0, 200, 96), 255},
        {"gain from the light step's level", GetGainRegister(2048, 0, 2702), 38},
        {"gain clamped low (gray reaches the target at gain 0)", GetGainRegister(3072, 0, 2702), 0},
        {"gain clamped high", GetGainRegister(10, 0, 2702), 255},
        {"unused H480 gain at target", GetGainRegister_H480(2702, 0, 2702), 0},
        {"unused H480 gain clamped high", GetGainRegister_H480(1, 0, 2702), 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, c.got) << c.what;
}

TEST(AfeFormulas, GainAtTargetKeepsEveryRegister)
{
    for (int i = 0; i <= 255; i++)
        EXPECT_EQ(i, GetGainRegister(2702, i, 2702)) << "gain " << i;
    // Large targets of other models must not wrap the 351 x P term.
    for (int i = 0; i <= 255; i++)
        EXPECT_EQ(i, GetGainRegister(4095, i, 4095)) << "gain " << i;
}

TEST(AfeFormulas, LedValuesStayWithinTheDriveRange)
{
    struct Case
    {
        const char* what;
        int got;
        int want;
    };
    const Case cases[] = {
        {"interpolation between two references", InterpolateLED(150, 100, 920, 600, 350), 535},
        {"interpolation at e = 0", InterpolateLED(150, 100, 920, 600, 0), 0},
        {"interpolation with equal levels", InterpolateLED(150, 300, 920, 300, 2048), 0},
        {"interpolation beyond full power", InterpolateLED(150, 1, 1800, 2, 2048), 8191},
        {"interpolation below off", InterpolateLED(150, 100, 920, 600, 1), 0},
        {"one reference", ScaleLED(2048, 920, 366), 5147},
        // 2048 x 1800 would wrap a 16-bit word to a dim value.
        {"one reference on a dead level", ScaleLED(2048, 1800, 1), 8191},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, c.got) << c.what;
}

TEST(AfeFormulas, FirstGenerationOffset)
{
    struct Case
    {
        int level, gain;
        int want;
    };
    const Case cases[] = {
        {150, 0, 10},   // within 10..200: the trial offset stays
        {10, 0, 10},    // both bounds are inside
        {200, 0, 10},
        {500, 0, 119},  // 335 x 490 x 2000 / 2743650
        {500, 135, 71}, // the gain shrinks the step
        {9, 0, 0},      // just below the range: truncates to 0
        {4, 0, -1},     // far below: negative, which the step reports
        {1000, 0, 241},
        {1200, 0, 255}, // limited to the register
        {3300, 0, 255}, // (335 - g)(m - Min) beyond 2^31 / 2000 must not turn negative
        {4095, 0, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, FirstOffsetRegister(c.level, c.gain, 10, 10, 200)) << "level " << c.level;
}

TEST(AfeFormulas, FirstGenerationGain)
{
    struct Case
    {
        int gain, level;
        int want;
    };
    const Case cases[] = {
        {35, 2702, 35},  // at the target the gain holds
        {35, 2711, 35},  // truncation still holds it
        {35, 2712, 34},  // from here on it falls below the minimum for ever
        {35, 2170, 95},  // a dim white rises
        {95, 2170, 143}, // and rises again from the settled trial
        {35, 100, 255},  // limited by the maximum
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, FirstGainRegister(c.gain, c.level, 2702, 255)) << "gain " << c.gain << " level " << c.level;
}

TEST(AfeFormulas, LedStepSearchSide)
{
    struct Case
    {
        const char* what;
        int led, step, level, target;
        int wantLed, wantStep;
        BOOL wantDone;
    };
    const Case cases[] = {
        {"within tolerance ends unchanged", 1000, 64, 1020, 1000, 1000, 64, TRUE},
        {"above the target falls by the step", 1000, 64, 1200, 1000, 936, 64, FALSE},
        {"a step larger than the value keeps it", 50, 64, 1200, 1000, 50, 64, FALSE},
        {"below rises by the deviation share", 1000, 64, 500, 1000, 2000, 64, FALSE},
        {"below rises at least by the step", 1000, 64, 960, 1000, 1064, 32, FALSE},
        {"near the target the step halves", 1000, 64, 1050, 1000, 936, 32, FALSE},
        {"a step of 1 ends the side", 1000, 2, 1050, 1000, 998, 1, TRUE},
        {"full power ends the side", 8191, 64, 10, 1000, 8191, 64, TRUE},
        {"off ends the side", 1, 64, 5000, 1000, 1, 64, TRUE},
        {"a rise is limited to full power", 6000, 64, 100, 1000, 8191, 64, FALSE},
        // LED x deviation is about 3.2e9 here: in 32 bits it turned negative and ended at 1.
        {"a level at the dark level rises to full power", 8000, 64, 1, 4000, 8191, 64, FALSE},
        {"a level of 0 divides by 1", 4000, 64, 0, 1000, 8191, 64, FALSE},
    };
    for (const Case& c : cases)
    {
        LEDStepSide side;
        side.nLED = c.led;
        side.nStep = c.step;
        side.Next(c.level, c.target, 3);
        EXPECT_EQ(c.wantLed, side.nLED) << c.what;
        EXPECT_EQ(c.wantStep, side.nStep) << c.what;
        EXPECT_EQ(c.wantDone, side.bDone) << c.what;
    }
}

TEST(AfeFormulas, LedStepSearchFirstPass)
{
    LEDStepSide side;
    side.First(200, 2000, 1100, 100);
    EXPECT_EQ(400, side.nLED);
    side.First(200, 2000, 100, 100); // light no brighter than dark: divided by 1
    EXPECT_EQ(8191, side.nLED);
    side.First(200, 30, 40, 100);
    EXPECT_EQ(6000, side.nLED);
}

TEST(LEDAdjustment, EntriesAndTargets)
{
    CLEDAdjustment adj;
    EXPECT_EQ(6, adj.GetCount());
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(23 + 2 * i, adj.GetFrontID(i));
        EXPECT_EQ(24 + 2 * i, adj.GetBackID(i));
    }
    for (int i : {-1, 6})
    {
        EXPECT_EQ(0, adj.GetFrontID(i));
        EXPECT_EQ(0, adj.GetBackID(i));
        EXPECT_EQ(0, adj.GetFrontTarget(i));
        EXPECT_EQ(0, adj.GetBackTarget(i));
    }

    adj.SetTargets(TRUE, 400, 300);
    const int grayFront[6] = {133, 400, 1, 133, 400, 1};
    const int grayBack[6] = {100, 300, 1, 100, 300, 1};
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(grayFront[i], adj.GetFrontTarget(i)) << i;
        EXPECT_EQ(grayBack[i], adj.GetBackTarget(i)) << i;
    }
    adj.SetTargets(FALSE, 1500, 1400);
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(1500, adj.GetFrontTarget(i)) << i;
        EXPECT_EQ(1400, adj.GetBackTarget(i)) << i;
    }
}
