// The LED drive values of both sides: the first-generation step search, the second-generation
// light step from reference measurements, and the lamp and front end adjustment around it.
#include <algorithm>
#include <cstring>

#include "AfeFormulas.h"
#include "AfeSteps.h"
#include "CLEDAdjustment.h"
#include "CMsgBuffer.h"
#include "CScanner.h"
#include "CScopedValue.h"
#include "CSumBuf.h"
#include "DebugLog.h"
#include "LocText.h"

namespace
{
// Three base page codes; each is also sent with bit 0x40 set, giving six shading pages.
const BYTE kShadingCodes[3] = {0x00, 0x04, 0x08};
// After the 4-byte header a page holds (10244 - 4) / 2 = 5,120 words, which caps the pixels
// written.
const int kShadingPageSize = 10244;

// The Red, Green and Blue levels of each side at the LED values in use.
void ColourLevels(CScanner& s, int front[3], int back[3])
{
    // Only the per-colour levels are asked for; the first two outputs are NULL.
    s.MeasureLightLevels(NULL, NULL, front, back);
}

void SetColourLEDs(CScanner& s, const int front[3], const int back[3])
{
    for (int c = 0; c < 3; c++)
    {
        // The three colours sit in consecutive entries from LED_RED on both sides.
        s.wLedInUse[SIDE_FRONT][LED_RED + c] = WORD(front[c]);
        s.wLedInUse[SIDE_BACK][LED_RED + c] = WORD(back[c]);
    }
}

void LogTriples(LPCSTR format, const int front[3], const int back[3])
{
    LogPrintf(format, front[0], front[1], front[2], back[0], back[1], back[2]);
}

} // namespace

void CScanner::LEDAdjustment()
{
    RedefineScanMode();
    SetStatusText(LocGetString("LED Adjustment..."));
    AdjustLED();
}

void CScanner::AdjustLED()
{
    // Format 32 skips the adjustment entirely.
    if (byScanFormat == 32)
        return;

    SetupFirstGenerationScan(*this, 253);
    // The composition and channel count set up for the scan are put back after the measurements
    // below, before the search uses wChannels.
    const int composition = nComposition;
    const WORD channels = wChannels;

    // Each listed setting id is first reset; three ids then get their default gains from the
    // profile.
    SetSettingValue(14, 0);
    SetSettingValue(18, 1);
    SetSettingValue(16, 0);
    SetSettingValue(20, 1);
    SetSettingValue(15, 0);
    SetSettingValue(19, 1);
    for (int id = 23; id <= 34; id++)
        SetSettingValue(id, 0);
    SetSettingValue(39, 0);
    SetSettingValue(42, 0);
    SetSettingValue(18, GetAdjustProfileInt("FrontFBRedDefaultGain", 1));
    SetSettingValue(20, GetAdjustProfileInt("BackFBBlueGrayEvenDefaultGain", 1));
    SetSettingValue(19, GetAdjustProfileInt("FBGreenGrayOddDefaultGain", 1));

    OffsetAdjustmentStep();
    int darkFront = 0, darkBack = 0;
    // The dark levels are measured at the offsets the offset step just left in the current group.
    MeasureMinLevels(byOffset[AFE_GROUP_CURRENT][0], byOffset[AFE_GROUP_CURRENT][1], &darkFront, &darkBack);

    SetStatusText(LocGetString("LED Adjustment..."));
    int satFront = 0, satBack = 0;
    MeasureSaturateLevels(&satFront, &satBack);
    LogPrintf("Resolution = %d\r\n", wXResolution);
    LogPrintf("SaturateLevel : Front = %d, Back = %d\n", satFront, satBack);

    // Gray: 80% of a saturation of 3,000, halved and divided by 3, gives 400. Colour: 100% halved
    // gives 1,500. Any other composition uses the channel count as the target.
    int targetFront, targetBack;
    if (composition == 2)
    {
        targetFront = int(GetAdjustProfileInt("SensorSaturateRateGrayFront", 80) * double(satFront) / 100 * 0.5 / 3);
        targetBack = int(GetAdjustProfileInt("SensorSaturateRateGrayBack", 80) * double(satBack) / 100 * 0.5 / 3);
    }
    else if (composition == 5)
    {
        targetFront = int(GetAdjustProfileInt("SensorSaturateRateColorFront", 100) * double(satFront) / 100 * 0.5);
        targetBack = int(GetAdjustProfileInt("SensorSaturateRateColorBack", 100) * double(satBack) / 100 * 0.5);
    }
    else
        targetFront = targetBack = channels;

    CLEDAdjustment targets;
    targets.SetTargets(composition == 2, targetFront, targetBack);
    nComposition = composition;
    wChannels = channels;

    // Entries run from last to first, with all LEDs off before each search; only nonzero results
    // are kept.
    for (int e = CLEDAdjustment::ENTRIES - 1; e >= 0; e--)
    {
        SetAllLEDsOff();
        LEDStepSearch(targets.GetFrontTarget(e), targets.GetBackTarget(e), targets.GetFrontID(e), targets.GetBackID(e));
        StoreLEDTriples();
    }
}

void CScanner::LEDStepSearch(int frontTarget, int backTarget, int frontID, int backID)
{
    const BOOL colour = wChannels == 3;
    const int start[SIDES] = {
        GetAdjustProfileInt(colour ? "SensorColorStartLevelFront" : "SensorGrayStartLevelFront", 200),
        GetAdjustProfileInt(colour ? "SensorColorStartLevelBack" : "SensorGrayStartLevelBack", 200)};
    const int tolerance = GetAdjustProfileInt("SensorTargetRange", 3);
    // A step below 1 falls back to 16; each side starts at its own profile level, 200 by default.
    int step = GetAdjustProfileInt("LED ADJ STEP", 64);
    if (step < 1)
        step = 16;
    const int target[SIDES] = {frontTarget, backTarget};
    const int id[SIDES] = {frontID, backID};

    LEDStepSide side[SIDES];
    for (int s = 0; s < SIDES; s++)
    {
        side[s].nLED = start[s];
        side[s].nStep = step;
    }

    CSumBuf sums, halves[SIDES];
    // At most 32 passes. The first pass gives First the raw maximum and the dark level; later
    // passes give Next the maximum less dark. The loop stops once both sides are done.
    for (int pass = 0; pass < 32; pass++)
    {
        // Both sides every pass, so a side already done keeps its value in the unit.
        for (int s = 0; s < SIDES; s++)
            SetSettingValue(id[s], side[s].nLED);
        // The second argument is false only on the first pass.
        MeasureLines(sums, pass > 0, 0);
        SplitSides(sums, colour, halves[SIDE_FRONT], halves[SIDE_BACK]);

        for (int s = 0; s < SIDES; s++)
        {
            if (side[s].bDone)
                continue;
            const int largest = int(halves[s].GetMax());
            const int dark = m_nLastMinLevels[s];
            if (pass == 0)
                side[s].First(start[s], target[s], largest, dark);
            else
                side[s].Next(largest - dark, target[s], tolerance);
        }
        if (side[SIDE_FRONT].bDone && side[SIDE_BACK].bDone)
            break;
    }
}

void CScanner::CISLEDAdjustment(int frontTarget, int backTarget)
{
    LogPrintf("CISLEDAdjustment\n");
    LEDStepSearch(frontTarget, backTarget, 21, 22);
}

void CScanner::LEDArrayAdjustment(int frontTarget, int backTarget)
{
    LogPrintf("LEDArrayAdjustment\n");
    LEDStepSearch(frontTarget, backTarget, 35, 36);
}

void CScanner::CISLED_and_LEDArrayAdjustment(int frontTarget, int backTarget)
{
    LogPrintf("CISLED_and_LEDArrayAdjustment\n");
    // Uses the same setting ids, 21 and 22, as CISLEDAdjustment.
    LEDStepSearch(frontTarget, backTarget, 21, 22);
}

void CScanner::StoreLEDTriples()
{
    // A zero in-use value leaves the adjusted value it would replace unchanged.
    for (int s = 0; s < SIDES; s++)
        for (int w = LED_RED; w <= LED_OPP_BLUE; w++)
            if (wLedInUse[s][w] != 0)
                wLedAdjusted[s][w] = wLedInUse[s][w];
}

int CScanner::LightAdjustment()
{
    LogPrintf("LightAdjustment\n");
    const BOOL h480 = IsModelH480();
    const BOOL h390 = IsModelH390Group();
    const BOOL h365 = IsModelH365Group();
    const WORD channelsBefore = wChannels;
    // H365, H390 and H480 measure in colour for the call, and wChannels is restored on exit.
    // channelsBefore keeps the caller's count for the target percentages.
    CScopedValue<WORD> restoreChannels(wChannels, h365 || h390 || h480 ? WORD(3) : wChannels);
    const BOOL colour = wChannels == 3;

    LogPrintf("\tStep1\n");
    int satFront = 0, satBack = 0, maxFront = 0, maxBack = 0;
    MeasureLightLevels(1, &satFront, &satBack);
    MeasureLightLevels(2, &maxFront, &maxBack);
    LogPrintf("\tSaturateLevel : Front %d, Back %d\n", satFront, satBack);
    LogPrintf("\tColorMaxLevel : Front %d, Back %d\n", maxFront, maxBack);

    LogPrintf("\tStep2\n");
    // The default target is half the saturation level.
    int targetFront = satFront * 50 / 100;
    int targetBack = satBack * 50 / 100;
    if (colour)
    {
        const BOOL dropout = byDropoutColour[SIDE_FRONT] != 0 || byDropoutColour[SIDE_BACK] != 0;
        if (h365 || h480 || h390)
        {
            int limit;
            if (h390)
            {
                // For H390 the percentage depends on dropout and gray: 95% of 3071 gives 2917, or
                // 2566 with sub type 2. Other listed models use 4096: 50% gives 2048. Either limit
                // is capped by the measured colour maximum.
                const int p = dropout ? 62 : channelsBefore == 1 ? 31 : 95;
                limit = p * (m_nSensorSubType == 2 ? 2702 : 3071) / 100;
            }
            else
            {
                const int p = dropout ? 37 : channelsBefore == 1 ? 25 : 50;
                limit = p * 4096 / 100;
            }
            targetFront = std::min(maxFront, limit);
            targetBack = std::min(maxBack, limit);
        }
        else
        {
            // Other models take the smaller of half saturation and 90% of the colour maximum.
            targetFront = std::min(targetFront, maxFront * 90 / 100);
            targetBack = std::min(targetBack, maxBack * 90 / 100);
        }
        LogPrintf("\tTarget(Color) Front : %d, Back : %d\n", targetFront, targetBack);
    }
    else
        LogPrintf("\tTarget(Gray) Front : %d, Back : %d\n", targetFront, targetBack);

    if (colour)
    {
        LogPrintf("\tStep3\n");
        const BOOL high = wXResolution > 300;
        int led[SIDES][3];
        if (h390)
        {
            // Two measurements, one at 150 and one at the reference, let InterpolateLED place each
            // colour's LED at the target.
            const int low[3] = {150, 150, 150};
            const int ref[3] = {high ? 1000 : 500, high ? 1800 : 920, high ? 1100 : 540};
            int lowFront[3], lowBack[3], highFront[3], highBack[3];
            SetColourLEDs(*this, low, low);
            LogTriples("\tLEDRefL(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", low, low);
            ColourLevels(*this, lowFront, lowBack);
            LogTriples("\tLevel(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", lowFront, lowBack);
            SetColourLEDs(*this, ref, ref);
            LogTriples("\tLEDRefH(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", ref, ref);
            ColourLevels(*this, highFront, highBack);
            LogTriples("\tLevel(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", highFront, highBack);
            for (int c = 0; c < 3; c++)
            {
                led[SIDE_FRONT][c] = InterpolateLED(150, lowFront[c], ref[c], highFront[c], targetFront);
                led[SIDE_BACK][c] = InterpolateLED(150, lowBack[c], ref[c], highBack[c], targetBack);
            }
        }
        else
        {
            int ref[3] = {800, 800, 800};
            if (h365)
            {
                const int r[3] = {high ? 1200 : 600, high ? 1800 : 900, high ? 1200 : 600};
                std::copy(r, r + 3, ref);
            }
            else if (h480)
            {
                const int r[3] = {high ? 1000 : 500, high ? 1800 : 920, high ? 1100 : 540};
                std::copy(r, r + 3, ref);
            }
            int levelFront[3], levelBack[3];
            SetColourLEDs(*this, ref, ref);
            LogTriples("\tLEDRef(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", ref, ref);
            ColourLevels(*this, levelFront, levelBack);
            LogTriples("\tLevel(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", levelFront, levelBack);
            for (int c = 0; c < 3; c++)
            {
                // No light at the reference tells nothing: the reference value stays.
                led[SIDE_FRONT][c] = levelFront[c] ? ScaleLED(targetFront, ref[c], levelFront[c]) : ref[c];
                led[SIDE_BACK][c] = levelBack[c] ? ScaleLED(targetBack, ref[c], levelBack[c]) : ref[c];
            }
        }
        SetColourLEDs(*this, led[SIDE_FRONT], led[SIDE_BACK]);
        // The switches are applied after the new values are set; the log then shows the values
        // left in use.
        ApplyColourSwitches();
        int front[3], back[3];
        for (int c = 0; c < 3; c++)
        {
            front[c] = wLedInUse[SIDE_FRONT][LED_RED + c];
            back[c] = wLedInUse[SIDE_BACK][LED_RED + c];
        }
        LogTriples("\tLED(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", front, back);
    }
    else
    {
        // Gray sets all three LEDs of both sides to 400 and measures one level per side; a side
        // reading 0 keeps 400.
        const int ref[3] = {400, 400, 400};
        SetColourLEDs(*this, ref, ref);
        int levelFront = 0, levelBack = 0;
        MeasureLightLevels(0, &levelFront, &levelBack);
        LogTriples("\tLEDRef(R, G, B) Front : (%d, %d, %d), Back : (%d, %d, %d)\n", ref, ref);
        LogPrintf("\tLevel Front : %d, Back : %d\n", levelFront, levelBack);
        const int level[SIDES] = {levelFront, levelBack};
        const int target[SIDES] = {targetFront, targetBack};
        for (int s = 0; s < SIDES; s++)
            if (level[s] != 0)
                for (int c = 0; c < 3; c++)
                    wLedInUse[s][LED_RED + c] = WORD(ScaleLED(target[s], 400, level[s]));
        ApplyColourSwitches();
        LogPrintf("\tLED Front : %d, Back : %d\n", wLedInUse[SIDE_FRONT][LED_RED], wLedInUse[SIDE_BACK][LED_RED]);
    }
    // Always reports success once the measurements return.
    return 1;
}

int CScanner::AdjustLampAnapro()
{
    LogPrintf("AdjustLampAnapro       (Mode : %s   %dDPI)\n", wChannels == 3 ? "Color" : "Gray", wXResolution);
    // Duplex is forced on for the call and restored on exit.
    CScopedLong restoreDuplex(bDuplex, 1);
    // Gains, offsets and LEDs start from zero, so the first offset step runs with the light off.
    std::memset(byGain[AFE_GROUP_CURRENT], 0, AFE_GROUP_BYTES);
    std::memset(byOffset[AFE_GROUP_CURRENT], 0, AFE_GROUP_BYTES);
    std::memset(wLedInUse, 0, sizeof wLedInUse);

    // The steps run in order offset, light, gain, offset again; the first step to return 0 ends
    // the method with 0.
    if (!OffsetAdjustment())
        return 0;
    LogAdjustParameters("OffsetAdjustment");
    if (!LightAdjustment())
        return 0;
    LogAdjustParameters("LightAdjustment");
    if (!GainAdjustment())
        return 0;
    LogAdjustParameters("GainAdjustment");
    if (!OffsetAdjustment())
        return 0;
    LogAdjustParameters("OffsetAdjustment");

    if (IsModelH480())
    {
        // Neutral shading tables: gain 256 (unity) and dark 0 for each colour.
        const int pixels = std::min(GetLinePixels(), (kShadingPageSize - 4) / 2);
        for (BYTE code : kShadingCodes)
        {
            // The plain page of each code carries the gain words, and its 0x40 page carries the
            // dark words, one word per pixel from byte 4.
            for (BYTE page : {code, BYTE(code | 0x40)})
            {
                CMsgBuffer data(kShadingPageSize);
                data.SetByte(0, page);
                const WORD value = page & 0x40 ? 0 : 256;
                for (int x = 0; x < pixels; x++)
                    data.SetWord(4 + 2 * x, value);
                SendShadingBlock(data, 255, 0);
            }
        }
    }
    return 1;
}
