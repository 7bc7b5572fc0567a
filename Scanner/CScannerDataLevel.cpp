// The data level check: black and white line sums of the current mode, checked against the
// profile's limits and kept for the adjustment data file, and the shading gain table from them.
#include <cstring>

#include "CCmdError.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "ScanLineRoutines.h"
#include "WinFile.h"

namespace
{
// Indexes into m_SumBufs. KEPT_WHITE and KEPT_BLACK are the buffers WriteAdjustRecord packs into
// the adjustment record.
enum
{
    BLACK_SUMS = 8,
    WHITE_SUMS = 9,
    KEPT_WHITE = 10,
    KEPT_BLACK = 11,
    WHITE_PLANE_1 = 12,
    WHITE_PLANE_2 = 13,
    WHITE_PLANE_3 = 14
};

// Limits read from the profile; a check runs only when its check value is non-zero.
struct LevelLimits
{
    int blackCheck, blackMin, blackMax;
    int whiteCheck, whiteMin, whiteMax;
    int ignoreFront, ignoreBack;
    int whiteTarget;
};

[[noreturn]] void ThrowLevelError(LPCSTR english) { throw new CCmdError(LocGetString(english)); }

// With the dump switch on: the sums as text in the temporary folder.
void DumpText(const CScanner& s, LPCSTR nameFormat, const CSumBuf& sums)
{
    // Skips the dump unless dumping is on and a temporary folder exists; nameFormat's %s receives
    // the folder.
    if (!s.m_bDump)
        return;
    const CString folder = GetTempFolder();
    if (folder.IsEmpty())
        return;
    CString path;
    path.Format(nameFormat, (LPCSTR)folder);
    LogPrintf("Dump Text %s\n", (LPCSTR)path);
    sums.SaveText(path);
}
} // namespace

// Returns 1 when every sum in the range lies within min to max. The maximum is tested first, so a
// range that fails both reports only the max error.
int CScanner::CheckRange(UINT max, int length, int start, CSumBuf& sums, UINT min)
{
    LogPrintf("Check Range Min = %d, Max = %d, Start = %d, Length = %d\n", int(min), int(max), start, length);
    const int size = int(sums.GetSize());
    // A negative start becomes 0, and a negative or overlong length is cut to the rest of the
    // buffer. For example, size 100, start 10 and length -1 check 90 sums; an empty range passes.
    if (start < 0)
        start = 0;
    if (length < 0 || length > size - start)
        length = size - start;
    if (length <= 0)
        return 1; // nothing to check
    const UINT high = sums.GetMax(start, length);
    if (high > max)
    {
        LogPrintf("Check Range - Max Error = %d\n", int(high));
        return 0;
    }
    const UINT low = sums.GetMin(start, length);
    if (low < min)
    {
        LogPrintf("Check Range - Min Error = %d\n", int(low));
        return 0;
    }
    return 1;
}

void CScanner::BitAdjustment()
{
    RedefineScanMode();
    SetStatusText(LocGetString("Bit Adjustment..."));
    DataLevelCheck();
}

void CScanner::DataLevelCheck()
{
    RedefineScanMode();
    bDuplex = byScanFormat == 16;
    SetResolution(wXResolution);
    wBitsPerSample = 12;
    // Uses the full pixel width with 8 lines at 12 bits, and clears lamp colour, dropout colour
    // and emphasis on both sides.
    SetPixelsPerLine(GetMaxPixels());
    nLines = 8;
    byFilter = 0;
    bScannerFlag = 0;
    for (int side = 0; side < SIDES; side++)
        byLampColour[side] = byDropoutColour[side] = byEmphasis[side] = 0;

    const LevelLimits lim = {
        GetAdjustProfileInt("BlackDataLevelCheck", 1),    GetAdjustProfileInt("BlackDataLevelCheckMin", 1),
        GetAdjustProfileInt("BlackDataLevelCheckMax", 8190), GetAdjustProfileInt("WhiteDataLevelCheck", 1),
        GetAdjustProfileInt("WhiteDataLevelCheckMin", 100), GetAdjustProfileInt("WhiteDataLevelCheckMax", 8190),
        GetAdjustProfileInt("IgnorePixelsFront", 0),      GetAdjustProfileInt("IgnorePixelsBack", 0),
        GetAdjustProfileInt("WhiteTargetVal", 4094),
    };
    const BOOL colour = wChannels == 3;

    // Black: every LED off, the adjusted gains.
    nScanMode = 255;
    SetAllLEDsOff();
    std::memcpy(byGain[AFE_GROUP_CURRENT], byGain[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);
    CSumBuf& black = m_SumBufs[BLACK_SUMS];
    MeasureLines(black, TRUE, 0);
    DumpText(*this, "%sBlack.txt", black);
    m_SumBufs[KEPT_BLACK].Vector() = black.Vector();

    if (lim.blackCheck)
    {
        const auto check = [&](CSumBuf& part, int start, LPCSTR error) {
            // The ignore-pixel counts are used as the start index, so that many leading sums are
            // skipped in each part.
            if (!CheckRange(UINT(lim.blackMax), -1, start, part, UINT(lim.blackMin)))
                ThrowLevelError(error);
        };
        CSumBuf a, b, c;
        // Front and back are split only on non-flatbed formats; the flatbed paths apply only the
        // front ignore count.
        if (byScanFormat != 32)
        {
            black.SplitFrontBack(a, b);
            check(a, lim.ignoreFront, "Black Level Error - Front");
            check(b, lim.ignoreBack, "Black Level Error - Back");
        }
        else if (colour)
        {
            black.SplitRGB(a, b, c);
            check(a, lim.ignoreFront, "Black Level Error - Red");
            check(b, lim.ignoreFront, "Black Level Error - Green");
            check(c, lim.ignoreFront, "Black Level Error - Blue");
        }
        else
        {
            black.SplitOddEven(a, b);
            check(a, lim.ignoreFront, "Black Level Error - Even");
            check(b, lim.ignoreFront, "Black Level Error - Odd");
        }
    }

    // White: the adjusted gains, offsets and LEDs.
    std::memcpy(byGain[AFE_GROUP_CURRENT], byGain[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);
    std::memcpy(byOffset[AFE_GROUP_CURRENT], byOffset[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);
    std::memcpy(wLedInUse, wLedAdjusted, sizeof(wLedInUse));
    nScanMode = 254;
    CSumBuf& white = m_SumBufs[WHITE_SUMS];
    MeasureLines(white, TRUE, 0);
    DumpText(*this, "%sShading.txt", white);
    // The raw white is kept before the black is subtracted, so the record gets white and black as
    // measured.
    m_SumBufs[KEPT_WHITE].Copy(white);
    white.Subtract(black);

    // Planes go to buffers 12 to 14. Flatbed colour is split as RGB, feeder colour by plane,
    // flatbed gray as odd and even, and feeder gray is copied whole into the first plane.
    CSumBuf* planes = &m_SumBufs[WHITE_PLANE_1];
    if (colour)
    {
        if (byScanFormat == 32)
            white.SplitRGB(planes[0], planes[1], planes[2]);
        else
            white.SplitPlanes(planes[0], planes[1], planes[2]);
    }
    else if (byScanFormat == 32)
        white.SplitOddEven(planes[0], planes[1]);
    else
        planes[0].Copy(white);

    if (lim.whiteCheck)
    {
        const auto check = [&](CSumBuf& part, int start, LPCSTR error) {
            if (!CheckRange(UINT(lim.whiteMax), -1, start, part, UINT(lim.whiteMin)))
                ThrowLevelError(error);
        };
        const int order[3] = {2, 1, 0};
        // Indexes 2, 1 and 0 of order select planes 0, 1 and 2. Gray starts at index 2 and so
        // checks only planes[0].
        for (int i = colour ? 0 : 2; i < 3; i++)
        {
            CSumBuf& plane = planes[order[i]];
            // Only the feeder format 16 splits each plane into front and back for the white check.
            if (byScanFormat == 16)
            {
                CSumBuf front, back;
                plane.SplitFrontBack(front, back);
                check(front, lim.ignoreFront, "White Level Error - Front");
                check(back, lim.ignoreBack, "White Level Error - Back");
            }
            else
                check(plane, lim.ignoreFront, "White Level Error - Front");
        }
    }

    // The shading gain table, 8.8 fixed point; a white cell of 0 stays 0.
    MakeGainTable(reinterpret_cast<DWORD*>(white.GetData()), int(white.GetSize()), DWORD(lim.whiteTarget));
    DumpText(*this, "%swhiteR.txt", white);

    // Lamp and dropout colour are cleared again at the end, while emphasis keeps whatever value
    // the measurements left in it.
    for (int side = 0; side < SIDES; side++)
        byLampColour[side] = byDropoutColour[side] = 0;
}
