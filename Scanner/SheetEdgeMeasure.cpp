/*
 * Turns two columns of a scanned chart into registration and scale rate values. Registration
 * averages the columns' margins and converts them into corrections against the widest setting,
 * which CheckRegistLimits then bounds. Scale rate measures the sheet in each column with the INI
 * settings, keeps the shorter length and compares it with the chart's true length for
 * ScaleFromRatio.
 */
#include "SheetEdgeMeasure.h"

#include <cstdlib>

#include "CCmdError.h"
#include "LineUtilities.h"
#include "LocText.h"
#include "CScanner.h"
#include "Windows.h"

namespace
{
// Fixed search settings of the registration: a step above 20 between samples two lines either side
// of a position, starting two lines in.
const int kRegistThreshold = 20;
const int kRegistStart = 2;
const int kRegistSpan = 2;

const char kOnFailed[] =
    "Regist adjustment failed!\nOver limitation regist on value.\nIf you already set [DebugRegistAdjust] "
    "registory key in [Scanner] entry, please check DebugAdjust.bmp in temp folder.";
const char kOffFailed[] =
    "Regist adjustment failed!\nOver limitation  regist off value.\n If you already set [DebugRegistAdjust] "
    "registory key in [Scanner] entry, please check DebugAdjust.bmp in temp folder.";

CString IniText(LPCSTR ini, LPCSTR key, LPCSTR def)
{
    char buffer[64];
    // Values longer than 63 characters come back cut short.
    GetPrivateProfileStringA("ScaleAdjust", key, def, buffer, sizeof buffer, ini);
    return buffer;
}

int IniInt(LPCSTR ini, LPCSTR key, LPCSTR def)
{
    return std::atoi(IniText(ini, key, def));
}

// Margins in lines against the widest shift, in 600-dpi dots; the division truncates toward zero.
int Correction(int max, int lines, int yResolution)
{
    // With max = 100 and lines = 50 at 300 dpi, 50 * 600 / 300 = 100, so the correction is 0.
    return max - lines * 600 / yResolution;
}
} // namespace

tagREGISTMEASURE MeasureRegist(const CMemoryBlock& left, const CMemoryBlock& right, int yResolution, int max)
{
    tagREGISTMEASURE m{};
    const int topL = SearchTopEdge(left, EDGE_FALLING, kRegistThreshold, kRegistStart, kRegistSpan);
    const int topR = SearchTopEdge(right, EDGE_FALLING, kRegistThreshold, kRegistStart, kRegistSpan);
    const int btmL = SearchBtmEdge(left, EDGE_RISING, kRegistThreshold, kRegistStart, kRegistSpan);
    const int btmR = SearchBtmEdge(right, EDGE_RISING, kRegistThreshold, kRegistStart, kRegistSpan);
    // A column without an edge counts as 0 in the mean.
    m.top = (topL + topR) / 2;
    m.bottom = (btmL + btmR) / 2;
    m.topInBoth = topL != 0 && topR != 0;
    m.bottomInBoth = btmL != 0 && btmR != 0;
    m.on = Correction(max, m.top, yResolution);
    m.off = Correction(max, m.bottom, yResolution);
    return m;
}

void CheckRegistLimits(const tagREGISTMEASURE& m, int max)
{
    // A column without its edge would store half a margin, or none, as a success.
    if (!m.topInBoth || m.on > max || m.on < -max)
        throw new CCmdError(LocGetString(kOnFailed));
    // The trailing values are checked only once the leading ones have passed, so one throw reports
    // at most one failure. Both bounds are inclusive.
    if (!m.bottomInBoth || m.off > max || m.off < -max)
        throw new CCmdError(LocGetString(kOffFailed));
}

tagSCALESEARCH ReadScaleSearchSettings(LPCSTR ini)
{
    tagSCALESEARCH s{};
    s.type = IniInt(ini, "EdgeSearchType", "1");
    s.threshold = IniInt(ini, "EdgeSearchSlice", "50");
    s.start = IniInt(ini, "EdgeSearchStartLine", "30");
    IniInt(ini, "EdgeSearchEndLine", "50"); // read, as the settings always were; it measures nothing
    s.span = IniInt(ini, "EdgeSearchSpanLine", "2");
    s.lengthMm = std::atof(IniText(ini, "MesurementLength", "277.5"));
    // The searches read span lines either side of start and on: anything less reads outside the column.
    if (s.span < 1 || s.start < s.span)
    {
        // Both settings fall back together: a span of 0, or a start of 1 with a span of 2, gives a
        // search from 30 with span 2.
        s.start = 30;
        s.span = 2;
    }
    return s;
}

tagSCALEMEASURE MeasureScale(const CMemoryBlock& right, const CMemoryBlock& left, const tagSCALESEARCH& s,
                             int yResolution, BOOL repeatBottom)
{
    tagSCALEMEASURE m{};
    auto measure = [&](const CMemoryBlock& column, int& top, int& bottom, int& lines, DWORD& size)
    {
        top = SearchTopEdge(column, s.type, s.threshold, s.start, s.span);
        bottom = SearchBtmEdge(column, s.type, s.threshold, s.start, s.span);
        // The repeat starts past the first bottom edge: a start of 30 and a first answer of 50
        // make it begin 80 lines from each end, and its answer is again a distance from the
        // column's end.
        if (repeatBottom)
            bottom = SearchBtmEdge(column, s.type, s.threshold, s.start + bottom, s.span);
        lines = int(column.GetSize());
        // Unsigned as the stored length always was: edges past each other lose the comparison.
        size = DWORD(lines) - DWORD(bottom) - DWORD(top);
    };
    measure(right, m.topR, m.bottomR, m.linesR, m.sizeR);
    measure(left, m.topL, m.bottomL, m.linesL, m.sizeL);
    m.length = m.sizeR < m.sizeL ? m.sizeR : m.sizeL;
    // 3300 lines at 300 dpi give 279.4 mm and a ratio of 277.5 / 279.4, about 0.9932.
    m.currentMm = m.length * 25.4 / yResolution;
    m.ratio = s.lengthMm / m.currentMm;
    return m;
}

BOOL ScaleFromRatio(double ratio, WORD* value)
{
    // Written as a negated range test, so a ratio that is not a number, as from 0 / 0, is refused
    // as well.
    if (!(ratio >= 0.99 && ratio <= 1.01))
        return FALSE;
    // A ratio of 1.005 gives 32931.84, truncated to 32931. A null value only checks the range.
    if (value)
        *value = WORD(int(ratio * 32768));
    return TRUE;
}

void ShowAdjustMessage(LPCSTR text)
{
    if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
        show(text, "");
}
