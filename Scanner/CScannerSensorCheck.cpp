// The image sensor connection check: each side's LEDs lit in turn, the darkest cell of that side
// must reach a minimum level.
#include <algorithm>
#include <memory>

#include "CCmdError.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "LocText.h"

namespace
{
// One pass per side: the plane to judge, the three LED setting ids lit for it, and its log and
// error texts.
struct SidePass
{
    int side;
    int ledIds[3];
    const char* levelFormat;
    const char* errorText;
};

// Back is checked first, then front. The first side below its limit ends the whole check with that
// side's error.
const SidePass kPasses[] = {
    {SIDE_BACK, {24, 26, 28}, "BACK MIN : %d",
     "Back Image sensor connect check error.\n Please check connector and sensor glass."},
    {SIDE_FRONT, {23, 25, 27}, "FRON MIN : %d ",
     "Front Image sensor connect check error.\n Please check connector and sensor glass."},
};

// The darkest cell of three parts, as the 16-bit value the unit delivers.
int DarkestOf(const CSumBuf (&parts)[3])
{
    // Starts at the largest UINT, so the first part's minimum always replaces it. Minimums of
    // 1500, 1320 and 1410 give 1320, kept to its low 16 bits.
    UINT m = 0xFFFFFFFF;
    for (const CSumBuf& p : parts)
        m = std::min(m, p.GetMin());
    return int(WORD(m));
}
} // namespace

void CScanner::CheckSensorConnected()
{
    // The whole setting block is saved and copied back on both the normal and the exception path,
    // so the forced mode never outlives the check.
    const CSetting saved(*this);
    try
    {
        byScanFormat = 16;
        nScanMode = 253;
        bDuplex = 1;
        wChannels = 3;
        wBitsPerSample = 12;
        wXResolution = wYResolution = 300;
        SetPixelsPerLine(GetMaxPixels());
        nLines = 8;
        byFilter = 0;
        bScannerFlag = 0;

        for (const SidePass& pass : kPasses)
        {
            const int gain = IsModelH365Group() ? 0 : 100;
            // Pairs of setting id and value: four ids set to 0 and four to gain. Gain is 0 on the
            // H365 group and 100 on other models.
            const int afe[][2] = {{13, 0}, {17, gain}, {14, 0}, {18, gain}, {16, 0}, {20, gain}, {15, 0}, {19, gain}};
            for (const auto& a : afe)
                SetSettingValue(a[0], a[1]);
            // Every LED id is cleared, then only this pass's three ids get the LED value, so each
            // side is lit alone.
            for (int id : {23, 25, 27, 29, 31, 33, 24, 26, 28, 30, 32, 34, 39, 42})
                SetSettingValue(id, 0);

            const int led = GetAdjustProfileInt("ConnectCheckLEDValue", 8191);
            const int minFeeder = GetAdjustProfileInt("ConnectCheckLevelMinFeeder", 1200);
            const int minFlatBet = GetAdjustProfileInt("ConnectCheckLevelMinFlatBet", 1400);
            for (int id : pass.ledIds)
                SetSettingValue(id, led);

            CSumBuf sums;
            MeasureLines(sums, TRUE, 0);

            CSumBuf front[3], back[3];
            // With format 16 the sums split into front and back planes. Otherwise the three colour
            // parts stand for both sides.
            if (byScanFormat == 16)
                sums.SplitPlaneSides(front, back);
            else
            {
                sums.SplitRGB(front[0], front[1], front[2]);
                for (int c = 0; c < 3; c++)
                    back[c].Copy(front[c]);
            }
            const int level = DarkestOf(pass.side == SIDE_BACK ? back : front);
            // A darkest level of 1150 fails the default feeder limit of 1200. The flatbed limit,
            // default 1400, applies when the format is not 16.
            const int limit = byScanFormat == 16 ? minFeeder : minFlatBet;
            if (level < limit)
            {
                CString text;
                text.Format(pass.levelFormat, level);
                LogPrintf("%s\n", (LPCSTR)text);
                if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
                    show(text, LocGetString("Sensor Light Error"));
                throw new CCmdError(LocGetString(pass.errorText));
            }
        }
    }
    catch (...)
    {
        CopySettingsFrom(&saved);
        throw;
    }
    CopySettingsFrom(&saved);
}
