// The analog front end: offset and gain registers of each side from measuring scans.
#include <cstring>

#include "AfeFormulas.h"
#include "AfeSteps.h"
#include "CCmdError.h"
#include "CMsgBuffer.h"
#include "CScanner.h"
#include "CSumBuf.h"
#include "DebugLog.h"
#include "LocText.h"
#include "tagADJUSTPARAMETERS.h"

namespace
{
// Setting ids for the three first-generation channels, in channel order 0, 1, 2, used for offsets
// and gains in turn.
const int kFirstOffsetIds[3] = {14, 16, 15};
const int kFirstGainIds[3] = {18, 20, 19};
// The four byte indexes of an AFE group that all share one side's value.
const BYTE kFrontBytes[4] = {AFE_FIRST0, AFE_FRONT_RED, AFE_FRONT_GREEN, AFE_FRONT_BLUE};
const BYTE kBackBytes[4] = {AFE_FIRST1, AFE_BACK_RED, AFE_BACK_GREEN, AFE_BACK_BLUE};

// Writes one value to all four indexes, truncated to a byte, so 300 would become 44.
void StoreSide(BYTE* group, const BYTE (&bytes)[4], int value)
{
    for (BYTE b : bytes)
        group[b] = BYTE(value);
}
} // namespace

// Prepares a measuring scan with duplex on for the feeder format 16, 12 bits, X resolution in both
// directions and 8 lines.
void SetupFirstGenerationScan(CScanner& s, int mode)
{
    s.nScanMode = mode;
    s.bDuplex = s.byScanFormat == 16;
    s.wBitsPerSample = 12;
    s.SetResolution(s.wXResolution, s.wXResolution);
    s.SetLineCount(8);
    s.byFilter = 0;
    s.bScannerFlag = 0;
}

// Colour lines are split into per-side plane sets and gray lines into plain front and back halves.
void SplitSides(const CSumBuf& line, BOOL colour, CSumBuf& front, CSumBuf& back)
{
    if (colour)
        line.SplitSidesOfPlanes(front, back);
    else
        line.SplitFrontBack(front, back);
}

void ThrowAdjustmentFailed() { throw new CCmdError(LocGetString("Adjustment failed.")); }

void CScanner::AnaproAdjustment()
{
    RedefineScanMode();
    SetSettingValue(11, 254);
    SetStatusText(LocGetString("Anapro Adjustment..."));
    GainOffsetLoop();
}

void CScanner::GainOffsetLoop()
{
    // Clears these setting ids and switches every LED off, so the following offset step measures
    // with no light.
    SetSettingValue(17, 0);
    SetSettingValue(13, 0);
    SetSettingValue(14, 0);
    SetSettingValue(18, 0);
    SetSettingValue(16, 0);
    SetSettingValue(20, 0);
    SetSettingValue(15, 0);
    SetSettingValue(20, 0);
    SetAllLEDsOff();

    // Read as it always was; one round of the three steps is what converges.
    GetAdjustProfileInt("Gain Offset loop", 2);
    // The second offset step runs because FirstOffsetRegister reads the current gains, which the
    // gain step has just changed.
    OffsetAdjustmentStep();
    GainAdjustmentStep();
    OffsetAdjustmentStep();

    // Leaves the adjusted gains in the current group, for the logging below and for whatever runs
    // after the loop.
    std::memcpy(byGain[AFE_GROUP_CURRENT], byGain[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);
    LogPrintf("Gain Gray  Front (%d)\n", byGain[AFE_GROUP_GRAY][0]);
    LogPrintf("Gain Gray  Back  (%d)\n", byGain[AFE_GROUP_GRAY][1]);
    LogPrintf("Gain Red   Front (%d)\n", byGain[AFE_GROUP_RED][0]);
    LogPrintf("Gain Green Front (%d)\n", byGain[AFE_GROUP_GREEN][0]);
    LogPrintf("Gain Blue  Front (%d)\n", byGain[AFE_GROUP_BLUE][0]);
    LogPrintf("Gain Red Emphasis Front (%d)\n", byGain[AFE_GROUP_RED_EMPHASIS][0]);
    LogPrintf("Gain Emboss Front(%d)\n", byGain[AFE_GROUP_EMBOSS][0]);
}

void CScanner::OffsetAdjustmentStep()
{
    // Measures in scan mode 255 with a trial offset from the profile, default 10, and keeps the
    // result as the adjusted offsets.
    SetupFirstGenerationScan(*this, 255);
    const int trial = GetAdjustProfileInt("VBOffsetMin", 10);
    SetStatusText(LocGetString("Offset Adjustment ..."));
    OffsetAdjsutment(trial, m_Values[REG_OFFSET_MAX].GetValue());
    std::memcpy(byOffset[AFE_GROUP_ADJUSTED], byOffset[AFE_GROUP_CURRENT], AFE_GROUP_BYTES);
}

void CScanner::OffsetAdjsutment() { OffsetAdjsutment(m_Values[REG_OFFSET_MIN].GetValue(), m_Values[REG_OFFSET_MAX].GetValue()); }

// Takes one measurement at the trial offset and derives each active channel's register from its
// minimum level through FirstOffsetRegister.
void CScanner::OffsetAdjsutment(int trialOffset, int /*ignored*/)
{
    LogPrintf("OffsetAdjsutment\n");
    const int maxLevel = GetAdjustProfileInt("Offset ADJ Max Data", 200);
    const int minLevel = GetAdjustProfileInt("Offset ADJ Min Data", 10);

    // Channel 0: front or flatbed red; 1: back, flatbed blue or gray even; 2: flatbed green or gray odd.
    const BOOL feeder = byScanFormat == 16;
    const BOOL flatbed = byScanFormat == 32;
    // Feeder: channel 0 is on, channel 1 only when duplex, channel 2 off. Flatbed colour: all
    // three are on. Flatbed gray: channels 1 and 2 are on and channel 0 is off.
    BOOL active[3] = {feeder || (flatbed && wChannels == 3), (feeder && bDuplex) || flatbed, !feeder};

    for (int id : kFirstOffsetIds)
        SetSettingValue(id, trialOffset);
    CSumBuf sums;
    MeasureLines(sums, TRUE, 0);

    int level[3] = {0, 0, 0};
    CSumBuf a, b, c;
    if (feeder)
    {
        sums.SplitFrontBack(a, b);
        level[0] = int(a.GetMin());
        level[1] = int(b.GetMin());
        active[2] = FALSE;
    }
    else if (wChannels == 1)
    {
        sums.SplitOddEven(a, b);
        level[1] = int(a.GetMin());
        level[2] = int(b.GetMin());
        active[0] = FALSE;
    }
    else
    {
        sums.SplitRGB(a, b, c);
        level[0] = int(a.GetMin());
        level[1] = int(b.GetMin());
        level[2] = int(c.GetMin());
    }
    for (int i = 0; i < 3; i++)
        m_nLastMinLevels[i] = level[i];

    LogPrintf("Offset Front or FB Red: %d (Min = %d)\n", trialOffset, level[0]);
    LogPrintf("Offset Back or FB Blue Gray Even: %d (Min = %d)\n", trialOffset, level[1]);
    LogPrintf("Offset FB Green Gray Odd: %d (Min = %d)\n", trialOffset, level[2]);

    // Only channels 0 and 2 are tested against the minimum level here. A negative register from
    // the formula throws for any channel.
    if ((active[0] && level[0] < minLevel) || (active[2] && level[2] < minLevel))
        ThrowAdjustmentFailed();

    int offset[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++)
    {
        if (active[i])
            offset[i] = FirstOffsetRegister(level[i], byGain[AFE_GROUP_CURRENT][i], trialOffset, minLevel, maxLevel);
        if (offset[i] < 0)
            ThrowAdjustmentFailed();
    }
    // Inactive channels get offset 0 written into the current group.
    for (int i = 0; i < 3; i++)
        byOffset[AFE_GROUP_CURRENT][i] = BYTE(offset[i]);
}

void CScanner::GainAdjustmentStep()
{
    // Measures in scan mode 253 after restoring the adjusted LEDs and offsets. Colour uses the red
    // minimum and gray the gray minimum; any other channel count returns with nothing changed.
    SetupFirstGenerationScan(*this, 253);
    const int grayMin = GetAdjustProfileInt("GrayGainMin", 35);
    const int redMin = GetAdjustProfileInt("RedGainMin", 35);
    // Read for the profile's sake; only the gray and red minimums decide a search.
    for (LPCSTR key : {"GreenGainMin", "BlueGainMin", "RedEmphaGainMin", "EmbossGainMin"})
        GetAdjustProfileInt(key, 35);
    std::memcpy(wLedInUse, wLedAdjusted, sizeof wLedInUse);
    std::memcpy(byOffset[AFE_GROUP_CURRENT], byOffset[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);

    int minGain;
    if (wChannels == 3)
    {
        SetStatusText(LocGetString("Gain Adjustment..."));
        SetPixelType(0);
        minGain = redMin;
    }
    else if (wChannels == 1)
    {
        SetStatusText(LocGetString("Gain Adjustment..."));
        SetPixelType(7);
        minGain = grayMin;
    }
    else
        return;

    GainAdjsutment(minGain, m_Values[REG_GAIN_MAX].GetValue());
    std::memcpy(byGain[AFE_GROUP_ADJUSTED], byGain[AFE_GROUP_CURRENT], AFE_GROUP_BYTES);
}

void CScanner::GainAdjsutment() { GainAdjsutment(m_Values[REG_GAIN_MIN].GetValue(), m_Values[REG_GAIN_MAX].GetValue()); }

void CScanner::GainAdjsutment(int minGain, int maxGain)
{
    LogPrintf("GainAdjsutment\n");
    // 0: front and back; 1: flatbed colour; 2: flatbed gray.
    const int layout = byScanFormat != 32 ? 0 : wChannels == 3 ? 1 : 2;
    int gain[3] = {minGain, minGain, minGain};
    // The channel a layout does not use starts out settled: channel 0 for flatbed gray and channel
    // 2 for the feeder.
    BOOL settled[3] = {layout == 2, FALSE, layout == 0};
    const int target = GetTargetLevel();

    CSumBuf sums, a, b, c;
    for (int pass = 1;; pass++)
    {
        // A white the gain cannot bring down to the target never settles.
        if (pass > kGainSearchPasses)
            ThrowAdjustmentFailed();
        for (int i = 0; i < 3; i++)
            SetSettingValue(kFirstGainIds[i], gain[i]);
        // Only the first pass passes TRUE to MeasureLines.
        MeasureLines(sums, pass == 1, 0);

        int level[3] = {0, 0, 0};
        if (layout == 0)
        {
            sums.SplitFrontBack(a, b);
            level[0] = int(a.GetMax());
            level[1] = int(b.GetMax());
        }
        else if (layout == 1)
        {
            // Colour maps the third plane to channel 1 and the second plane to channel 2, matching
            // the channel naming in OffsetAdjsutment.
            sums.SplitRGB(a, b, c);
            level[0] = int(a.GetMax());
            level[1] = int(c.GetMax());
            level[2] = int(b.GetMax());
        }
        else
        {
            sums.SplitOddEven(a, b);
            level[1] = int(a.GetMax());
            level[2] = int(b.GetMax());
        }

        for (int i = 0; i < 3; i++)
        {
            if (settled[i])
                continue;
            // A channel settles from pass 2 once its gain lies within minGain to maxGain. Its gain
            // is still updated in that same pass, so the stored value is the one computed after
            // the settling measurement.
            if (pass >= 2 && minGain <= gain[i] && gain[i] <= maxGain)
                settled[i] = TRUE;
            // A saturated maximum of 4095 leaves the gain unchanged for the next pass.
            if (level[i] < 4095)
                gain[i] = FirstGainRegister(gain[i], level[i], target, maxGain);
        }
        if (settled[0] && settled[1] && settled[2])
            break;
    }

    // Only the channels the layout uses are written back into the current group.
    BYTE* g = byGain[AFE_GROUP_CURRENT];
    if (layout != 2)
        g[0] = BYTE(gain[0]);
    g[1] = BYTE(gain[1]);
    if (layout != 0)
        g[2] = BYTE(gain[2]);
    LogPrintf("Gain Adjustment Front(%d), Back(%d)\n", g[0], g[1]);
}

// Non-feeder formats aim at 4000. Feeder models are checked in order: H365 group 3071, H480 2702,
// other non-H390 models 3685, and the H390 group 2702 for sensor sub type 2, otherwise 3071.
int CScanner::GetTargetLevel()
{
    if (byScanFormat != 16)
        return 4000;
    if (IsModelH365Group())
        return 3071;
    if (IsModelH480())
        return 2702;
    if (!IsModelH390Group())
        return 3685;
    return m_nSensorSubType == 2 ? 2702 : 3071;
}

// Measures with setting 11 at 255, takes each side's minimum and spreads the new register of each
// side over its four bytes. It returns 1 on every path that does not throw.
int CScanner::OffsetAdjustment()
{
    LogPrintf("OffsetAdjustment\n");
    tagADJUSTPARAMETERS snapshot;
    GetAdjustParameters(snapshot);

    SetSettingValue(11, 255);
    CSumBuf sums, front, back;
    MeasurePixelSums(sums);
    SplitSides(sums, wChannels == 3, front, back);
    const int frontLevel = int(front.GetMin());
    const int backLevel = int(back.GetMin());
    LogPrintf("\tLevel Front : %d, Back : %d\n", frontLevel, backLevel);

    const BOOL h480 = IsModelH480();
    // The level target is chosen in order: H365 group 9, H480 96, H390 group 9, any other model
    // 10.
    const int target = IsModelH365Group() ? 9 : h480 ? 96 : IsModelH390Group() ? 9 : 10;
    auto formula = h480 ? GetOffsetRegister_H480 : GetOffsetRegister_Feeder;
    BYTE* o = byOffset[AFE_GROUP_CURRENT];
    const BYTE* g = byGain[AFE_GROUP_CURRENT];
    const int newFront = formula(frontLevel, g[0], o[0], target);
    const int newBack = formula(backLevel, g[1], o[1], target);
    StoreSide(o, kFrontBytes, newFront);
    StoreSide(o, kBackBytes, newBack);
    LogPrintf("\tOffset Front : %d, Back : %d\n", newFront, newBack);

    // The dark scan must leave the LED values as they were.
    SetAdjustLEDParameters(snapshot);
    return 1;
}

// The profile's GainTarget is only logged. The target comes from the model, and models outside the
// three groups keep 3000 rather than GetTargetLevel's 3685.
int CScanner::GainAdjustment()
{
    LogPrintf("GainAdjustment\n");
    LogPrintf("\tGainTarget = %d\n", GetAdjustProfileInt("GainTarget", 3000));
    int target = 3000;
    if (IsModelH365Group())
        target = 3071;
    else if (IsModelH480())
        target = 2702;
    else if (IsModelH390Group())
        target = m_nSensorSubType == 2 ? 2702 : 3071;

    int frontLevel = 0, backLevel = 0;
    MeasureLightLevels(0, &frontLevel, &backLevel);
    LogPrintf("\tFront : %d, Back : %d\n", frontLevel, backLevel);

    // Each side's new gain is computed from its measured level and its current front or back gain
    // byte, then spread over that side's four bytes.
    BYTE* g = byGain[AFE_GROUP_CURRENT];
    const int newFront = GetGainRegister(frontLevel, g[0], target);
    const int newBack = GetGainRegister(backLevel, g[1], target);
    StoreSide(g, kFrontBytes, newFront);
    StoreSide(g, kBackBytes, newBack);
    LogPrintf("\tGain Front : %d, Back : %d\n", newFront, newBack);
    return 1;
}

void CScanner::DumpAnaproRegisters()
{
    BYTE data[32] = {};
    // Reads 32 bytes of vendor data under code 0x10 and logs them as hex pairs, followed by two
    // buffer words.
    ReadVendorData(0x10, 0, data, int(sizeof data));
    LogPrintf("Anapro Dump->\n");
    CString text;
    for (BYTE byte : data)
    {
        CString part;
        part.Format("%02X ", byte);
        text += part;
    }
    LogPrintf("%s\n", (LPCSTR)text);
    LogPrintf("SH PortB = %04X\n", ReadBufferWord(0x5FFFFC2));
    LogPrintf("Bypass Mode = %04X\n", ReadBufferWord(0xE000056));
    LogPrintf("Anapro Dump<-\n");
}

void CScanner::LogAnaproData()
{
    static const char* const kLedFormats[6] = {"Red:%d\r\n",         "Green:%d\r\n",         "Blue:%d\r\n",
                                               "OppositeRed:%d\r\n", "OppositeGreen:%d\r\n", "OppositeBlue:%d\r\n"};
    const BYTE* g = byGain[AFE_GROUP_CURRENT];
    const BYTE* o = byOffset[AFE_GROUP_CURRENT];
    LogPrintf("/**************anapro data***************/\r\n");
    // The gain and offset bytes are logged in the same order that WriteAdjustRecord places them in
    // the main page, with each side's six LED words after them.
    LogPrintf("FrontAndFBRed:%d\r\n", g[0]);
    LogPrintf("FBGreenGrayOdd:%d\r\n", g[2]);
    LogPrintf("FrontAndFBRed:%d\r\n", o[0]);
    LogPrintf("FBGreenGrayOdd:%d\r\n", o[2]);
    for (int i = 0; i < 6; i++)
        LogPrintf(kLedFormats[i], wLedInUse[SIDE_FRONT][i]);
    LogPrintf("BackAndFBBlueGrayEven:%d\r\n", g[1]);
    LogPrintf("BackAndFBBlueGrayEven:%d\r\n", o[1]);
    for (int i = 0; i < 6; i++)
        LogPrintf(kLedFormats[i], wLedInUse[SIDE_BACK][i]);
    LogPrintf("/*****************************************/\r\n");
}
