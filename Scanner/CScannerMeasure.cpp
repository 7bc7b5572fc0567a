// Measuring scans: scans made with the settings an adjustment wants, whose 12-bit lines are summed
// pixel by pixel into a sum buffer and averaged.
#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "CCDB_Read.h"
#include "CCmdError.h"
#include "CMemoryBlock.h"
#include "CScanner.h"
#include "CScopedValue.h"
#include "DebugLog.h"
#include "LocText.h"
#include "ScanLineRoutines.h"

namespace
{
// The length of each page read unless the transport limit is smaller. ReadPage also reserves one
// of these beyond the expected page.
const DWORD kReadBlock = 1048576;
// Written to every LED setting that a measurement wants fully on, both here and in MeasureLight.
const WORD kFullLed = 8191;
// Twelve LED setting ids. MeasureSaturateMaxLevels drives the first six full and the last six at
// 0.
const int kAllLedIds[12] = {23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};

// (keep, remove) pairs, ended by (0, 0); each table covers one channel of one side.
const int kH390SubType2At600[] = {0, 26, 1702, 0, 1728, 0, 1674, 54, 0, 0};
// TableCells gives 2592 here against 5184 at 600 dpi. RemoveDummyPixels drops 13 and then keeps
// 851 + 864 + 837, then drops 27, leaving 2552 cells.
const int kH390SubType2At300[] = {0, 13, 851, 0, 864, 0, 837, 27, 0, 0};
// 5616 raw cells per segment: 22, 468 and 22 are removed and 1850 + 3254 = 5104 are kept. The 300
// dpi table keeps 2552 of 2808.
const int kOtherAt600[] = {0, 22, 1850, 468, 3254, 22, 0, 0};
const int kOtherAt300[] = {0, 11, 925, 234, 1627, 11, 0, 0};

// Thrown by pointer, as the catch clauses in this file expect.
CCmdError* SoftwareError() { return new CCmdError(LocGetString("Software error")); }

// Every keep and remove count up to the (0, 0) end is the raw cell count of one segment. A pair
// such as (0, 13) does not end the walk, because only both zero does.
int TableCells(const int* table)
{
    int n = 0;
    for (; table[0] || table[1]; table += 2)
        n += table[0] + table[1];
    return n;
}

// The largest cell as the engine's int.
int MaxOf(const CSumBuf& b) { return int(b.GetMax()); }
// The smallest cell, used as the saturation and dark levels.
int MinOf(const CSumBuf& b) { return int(b.GetMin()); }

// A page's bytes. Its memory comes back to the next measuring scan of the same size already resident,
// so a long scan does not pay for fresh pages each time.
class PageBuffer
{
public:
    const BYTE* data() const { return m_block.GetData(); }
    size_t size() const { return m_size; }
    void Reserve(size_t bytes)
    {
        // Only grows. A failed resize is reported as std::bad_alloc.
        if (bytes > m_block.GetSize() && !m_block.SetSize(bytes))
            throw std::bad_alloc();
    }
    // Room for `bytes` more at the end, not yet written.
    BYTE* Extend(size_t bytes)
    {
        // Capacity at least doubles. For example, 3 MiB full plus 1 MiB more reserves 6 MiB, so a
        // page read block by block regrows only a few times.
        if (m_size + bytes > m_block.GetSize())
            Reserve(std::max(m_size + bytes, 2 * m_block.GetSize()));
        BYTE* at = m_block.GetData() + m_size;
        // size() counts bytes handed out before they are written. Truncate then cuts it back to
        // what arrived.
        m_size += bytes;
        return at;
    }
    // Never grows the size, and keeps the memory.
    void Truncate(size_t bytes) { m_size = std::min(m_size, bytes); }
    void Release()
    {
        // Frees the block itself, not only the count.
        m_block.Free();
        m_size = 0;
    }

private:
    CMemoryBlock m_block;
    size_t m_size = 0;
};

// The page of the scan just started, read straight into one buffer block by block; a short
// transfer ends it.
void ReadPage(CScanner& s, PageBuffer& packed, size_t expected)
{
    // The final read Extends a full block before it is known to be short, so one spare block
    // avoids a regrowth at the end. With nLines <= 0 only that block is reserved.
    packed.Reserve(expected + kReadBlock);
    // No read longer than the transport carries.
    const DWORD block = std::min(kReadBlock, s.GetMaxTransfer() ? s.GetMaxTransfer() : kReadBlock);
    for (BOOL end = FALSE; !end;)
    {
        const size_t at = packed.size();
        BYTE* into = packed.Extend(block);
        DWORD delivered = block;
        CCDB_Read cdb;
        cdb.SetDataType(0x00);
        cdb.SetTransferLength(block);
        try
        {
            // A full read without error leaves end FALSE, and the next block is asked for.
            s.Read(cdb, into, int(block));
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
            // Only an ILI short transfer ends the page. Any other error goes on to the caller, who
            // then owns it.
            if (!own->IsILI())
                throw own.release();
            // The information field is the undelivered count, clamped so the subtraction cannot
            // wrap. For example, a block of 1048576 with information 48576 delivers 1000000.
            delivered = block - std::min(own->GetInformation(), block);
            end = TRUE;
        }
        // Drops the unwritten tail of the Extend, so size() covers only received bytes.
        packed.Truncate(at + delivered);
    }
}

// Adds each line of the page to the sums as soon as `unpack` has put it into one small buffer, while
// it is still in the cache: the page is never held unpacked.
template <class Unpack>
void SumUnpackedLines(CSumBuf& sums, const PageBuffer& packed, INT_PTR bytesPerLine, int samples, Unpack unpack)
{
    std::vector<WORD> line(size_t(samples) + 1);
    // Only whole lines are summed. 10.5 lines' worth of bytes sums 10, and the tail is ignored.
    const INT_PTR lines = INT_PTR(packed.size()) / bytesPerLine;
    for (INT_PTR y = 0; y < lines; y++)
    {
        unpack(line.data(), packed.data() + y * bytesPerLine);
        sums.AccumulateWords(line.data(), samples);
    }
}

// Writes the same value to each of `count` setting ids in order.
void SetLeds(CScanner& s, const int* ids, int count, int value)
{
    for (int i = 0; i < count; i++)
        s.SetSettingValue(ids[i], value);
}
} // namespace

// Only 600 and 300 dpi have tables. Any other resolution gives NULL, which MeasureLines turns into
// an error.
const int* CScanner::GetDummyPixelTable(BOOL h390SubType2, int xResolution)
{
    if (xResolution == 600)
        return h390SubType2 ? kH390SubType2At600 : kOtherAt600;
    if (xResolution == 300)
        return h390SubType2 ? kH390SubType2At300 : kOtherAt300;
    return NULL;
}

// Compacts the cells in place, segment by segment. In each segment the keep and remove counts of
// the table are applied in turn.
void CScanner::RemoveDummyPixels(CSumBuf& sums, const int* table, int segments)
{
    // A line that does not match the table would delete cells that are not there.
    const INT_PTR raw = TableCells(table);
    // For example, kOtherAt600 over 2 sides x 3 channels needs exactly 6 x 5616 = 33696 cells.
    if (segments <= 0 || sums.GetSize() != raw * segments)
        throw SoftwareError();
    UINT* cells = sums.GetData();
    INT_PTR read = 0, write = 0;
    for (int s = 0; s < segments; s++)
        for (const int* t = table; t[0] || t[1]; t += 2)
        {
            // write trails read by the cells removed so far, so kept cells only move toward the
            // front.
            std::copy(cells + read, cells + read + t[0], cells + write);
            read += t[0] + t[1];
            write += t[0];
        }
    // In the example above, 33696 cells shrink to 6 x 5104 = 30624.
    sums.SetSize(write);
}

// Runs the whole measurement: checks the format, optionally sets up modes and windows, and scans.
// It then reads the page, unpacks and sums every line and drops the dummy cells. Returns 0 or
// throws.
int CScanner::MeasureLines(CSumBuf& sums, BOOL setup, int flags)
{
    // Only 12-bit sheet-feeder and flatbed lines are known layouts.
    const int bits = wBitsPerSample;
    if ((byScanFormat != 16 && byScanFormat != 32) || bits != 12)
        throw SoftwareError();
    // One summed line holds sides x channels x pixels cells.
    const int sides = bDuplex ? 2 : 1;
    const int channels = wChannels;
    const int pixels = nPixelsPerLine;
    const INT_PTR bytesPerLine = GetBytesPerLine(pixels);
    if (bytesPerLine <= 0 || channels <= 0 || pixels <= 0)
        throw SoftwareError();

    if (setup)
    {
        // In this group the front sensor type read from the unit becomes m_nSensorSubType, which
        // later picks the dummy-pixel table.
        if (IsModelH390Group())
        {
            BYTE front = 0;
            GetImageSensorType(&front, NULL);
            SetSensorSubType(front);
        }
        bScanModeFlag = 0;
        DefineScanMode();
        DefineFilterScanMode();
        DefineAddScanMode(TRUE);
        SetWindow(0, this);
        SetWindow(1, this);
    }
    // The adjust data is sent even when setup is FALSE. The windows then stay as the last setup
    // left them.
    SetAdjustData(this);
    // Flag bit 4 replaces the scan mode with 509. Only MeasureAdjustLines passes it.
    Scan(bDuplex, (flags & 4) ? 509 : nScanMode);

    // The whole page in one buffer, read straight into it block by block.
    PageBuffer packed;
    // A negative nLines counts as 0 lines expected.
    ReadPage(*this, packed, size_t(std::max(nLines, 0)) * size_t(bytesPerLine));

    const int samples = sides * channels * pixels;
    const INT_PTR planeBytes = bytesPerLine / channels;
    // For format 16 in duplex, each channel's plane is unpacked on its own, planeBytes apart in
    // the packed line. Each plane holds share samples. For example, 3 channels x 2 sides x 5000
    // pixels puts channel c at line + c x 10000.
    const BOOL perChannel = byScanFormat == 16 && bDuplex;
    // The H480 planes are plain 12-bit samples. Other models go through UnpackSideChips.
    const BOOL plain = IsModelH480();
    const int share = sides * pixels;
    sums.SetSize(samples);
    sums.Clear();
    SumUnpackedLines(sums, packed, bytesPerLine, samples, [&](WORD* line, const BYTE* in) {
        if (!perChannel)
            Expand12To16Bit(line, in, samples);
        else
            for (int c = 0; c < channels; c++)
            {
                if (plain)
                    Expand12To16Bit(line + c * share, in + c * planeBytes, share);
                else
                    UnpackSideChips(line + c * share, in + c * planeBytes, share);
            }
    });
    // The packed page is not needed past this point.
    packed.Release();
    sums.Normalize();

    // H480 lines keep every cell. Other models need a table for their resolution, with subtype 2
    // of the H390 group picking its own table.
    if (!IsModelH480())
    {
        const int* table = GetDummyPixelTable(IsModelH390Group() && m_nSensorSubType == 2, wXResolution);
        if (!table)
            throw SoftwareError();
        RemoveDummyPixels(sums, table, sides * channels);
    }
    sums.Normalize();
    return 0;
}

// Sets up a square-resolution, full-width 12-bit scan in duplex when the format is 16. The line
// count is AdjustScanLine from the profile, or 64 or 256 by model. Lamp, dropout and emphasis are
// assigned 0 and left so.
void CScanner::MeasureAdjustLines(CSumBuf& sums)
{
    bDuplex = byScanFormat == 16;
    wYResolution = wXResolution;
    wBitsPerSample = 12;
    SetPixelsPerLine(GetMaxPixels());
    nLines = GetAdjustProfileInt("AdjustScanLine", IsModel7840Group() ? 64 : 256);
    byLampColour[SIDE_FRONT] = byLampColour[SIDE_BACK] = 0;
    byDropoutColour[SIDE_FRONT] = byDropoutColour[SIDE_BACK] = 0;
    byEmphasis[SIDE_FRONT] = 0;
    MeasureLines(sums, TRUE, 4);
    // Cleared after the scan, and left cleared for later callers.
    byFilter = 0;
    bScannerFlag = 0;
}

// Same setup as MeasureAdjustLines, but only 8 lines, the current nScanMode, and lamp, dropout and
// emphasis held at 0 through CScopedByte holders.
void CScanner::MeasurePixelSums(CSumBuf& sums)
{
    bDuplex = byScanFormat == 16;
    wYResolution = wXResolution;
    wBitsPerSample = 12;
    SetPixelsPerLine(GetMaxPixels());
    nLines = 8;
    CScopedByte lampFront(byLampColour[SIDE_FRONT], 0);
    CScopedByte lampBack(byLampColour[SIDE_BACK], 0);
    CScopedByte dropoutFront(byDropoutColour[SIDE_FRONT], 0);
    CScopedByte dropoutBack(byDropoutColour[SIDE_BACK], 0);
    CScopedByte emphasisFront(byEmphasis[SIDE_FRONT], 0);
    MeasureLines(sums, TRUE, 0);
    byFilter = 0;
    bScannerFlag = 0;
}

// Every LED at full in mode 253. The smallest cell per side is the saturation level, and all
// twelve LEDs go back to 0 afterwards.
void CScanner::MeasureSaturateLevels(int* front, int* back)
{
    SetLeds(*this, kAllLedIds, 12, kFullLed);
    // nScanMode is still 253 after return.
    nScanMode = 253;
    CSumBuf sums, f, b;
    MeasureLines(sums, TRUE, 0);
    sums.SplitFrontBack(f, b);
    const int levelFront = MinOf(f), levelBack = MinOf(b);
    LogPrintf("Sensor Saturate Level Front = %d\n", levelFront);
    LogPrintf("Sensor Saturate Level Back = %d\n", levelBack);
    if (front)
        *front = levelFront;
    if (back)
        *back = levelBack;
    SetLeds(*this, kAllLedIds, 12, 0);
}

// The first six LEDs full and the last six dark. The maxima are returned, while the log shows the
// minima as in MeasureSaturateLevels.
void CScanner::MeasureSaturateMaxLevels(int* frontMax, int* backMax)
{
    static const int kLit[6] = {23, 24, 25, 26, 27, 28};
    static const int kDark[6] = {29, 30, 31, 32, 33, 34};
    SetLeds(*this, kLit, 6, kFullLed);
    SetLeds(*this, kDark, 6, 0);
    nScanMode = 253;
    CSumBuf sums, f, b;
    MeasureLines(sums, TRUE, 0);
    sums.SplitFrontBack(f, b);
    LogPrintf("Sensor Saturate Level Front = %d\n", MinOf(f));
    LogPrintf("Sensor Saturate Level Back = %d\n", MinOf(b));
    if (frontMax)
        *frontMax = MaxOf(f);
    if (backMax)
        *backMax = MaxOf(b);
    SetLeds(*this, kAllLedIds, 12, 0);
}

void CScanner::MeasureMinLevels(int frontOffset, int backOffset, int* front, int* back)
{
    // The two offsets are written as settings 14 and 16 before the scan.
    SetSettingValue(14, frontOffset);
    SetSettingValue(16, backOffset);
    CSumBuf sums, f, b;
    MeasureLines(sums, TRUE, 0);
    sums.SplitFrontBack(f, b);
    // Kept in m_nLastMinLevels as well as returned.
    m_nLastMinLevels[SIDE_FRONT] = MinOf(f);
    m_nLastMinLevels[SIDE_BACK] = MinOf(b);
    if (front)
        *front = m_nLastMinLevels[SIDE_FRONT];
    if (back)
        *back = m_nLastMinLevels[SIDE_BACK];
}

// The same measurement as MeasureMinLevels.
void CScanner::GetMinLevels(int frontOffset, int backOffset, int* front, int* back)
{
    MeasureMinLevels(frontOffset, backOffset, front, back);
}

// Sums an already defined scan without setup, one side only, and with no dummy-cell removal.
// 12-bit lines are unpacked line by line; other depths are summed straight from the packed bytes.
void CScanner::ReadLineSums(CSumBuf& sums)
{
    // Negative counts clamp to 0, so the check below throws instead of sizing with them.
    const int cells = std::max(0, nPixelsPerLine) * std::max(0, int(wChannels));
    const INT_PTR bytesPerLine = GetBytesPerLine(nPixelsPerLine);
    if (bytesPerLine <= 0 || cells <= 0)
        throw SoftwareError();
    StartScan();

    PageBuffer packed;
    ReadPage(*this, packed, size_t(std::max(nLines, 0)) * size_t(bytesPerLine));

    sums.SetSize(cells);
    sums.Clear();
    if (wBitsPerSample == 12)
        SumUnpackedLines(sums, packed, bytesPerLine, cells,
                         [cells](WORD* line, const BYTE* in) { Expand12To16Bit(line, in, cells); });
    else
        sums.AccumulateBytes(packed.data(), cells, int(bytesPerLine), int(packed.size() / size_t(bytesPerLine)));
    sums.Normalize();
}

// Subtracts a reference measurement cell by cell. With allCells FALSE only the first half of the
// cells is kept.
void CScanner::MeasureLinesLess(CSumBuf& sums, const CSumBuf& other, BOOL allCells)
{
    MeasureLines(sums, TRUE, 0);
    sums.Subtract(other);
    if (!allCells)
        sums.SetSize(sums.GetSize() / 2);
}

// Dropout 1 leaves red out, 2 green and 3 blue; any other value takes all three. For example,
// (900, 700, 800) with dropout 2 gives min(900, 800) = 800.
int CScanner::MinWithoutDropout(int r, int g, int b, int dropout)
{
    switch (dropout)
    {
    case 1: return std::min(g, b);
    case 2: return std::min(r, b);
    case 3: return std::min(r, g);
    default: return std::min({r, g, b});
    }
}

// A lamp colour of 1, 2 or 3 keeps only red, green or blue lit. A dropout colour then turns its
// own LED off, so lamp 1 with dropout 1 leaves every LED at 0.
void CScanner::ApplyColourSwitches()
{
    for (int side = 0; side < SIDES; side++)
    {
        WORD* led = wLedInUse[side];
        switch (byLampColour[side])
        {
        case 1: led[LED_GREEN] = led[LED_BLUE] = 0; break;
        case 2: led[LED_RED] = led[LED_BLUE] = 0; break;
        case 3: led[LED_RED] = led[LED_GREEN] = 0; break;
        default: break;
        }
        switch (byDropoutColour[side])
        {
        case 1: led[LED_RED] = 0; break;
        case 2: led[LED_GREEN] = 0; break;
        case 3: led[LED_BLUE] = 0; break;
        default: break;
        }
    }
}

namespace
{
// rgb is filled only in colour measurements and stays 0 otherwise.
struct LightLevels
{
    int level[SIDES] = {0, 0};
    int rgb[SIDES][3] = {{0, 0, 0}, {0, 0, 0}};
};

// A dark scan in mode 255 and a lit scan in mode 254, subtracted cell by cell. Each side's level
// is the largest cell, or in colour the dropout-aware minimum of the three channel maxima.
LightLevels MeasureLight(CScanner& s, int kind)
{
    WORD channels = s.wChannels;
    if (kind == CScanner::LIGHT_GRAY_FULL)
        channels = 1;
    else if (kind == CScanner::LIGHT_COLOUR_FULL)
        channels = 3;
    // Channels are forced only for the two full kinds, and wChannels is set back through the
    // holder.
    CScopedValue<WORD> keepChannels(s.wChannels, channels);

    CSumBuf dark, light;
    s.nScanMode = 255;
    s.MeasurePixelSums(dark);
    s.nScanMode = 254;
    // Every kind but LIGHT_IN_USE first drives all LEDs full; LIGHT_IN_USE keeps the current
    // wLedInUse.
    if (kind != CScanner::LIGHT_IN_USE)
        for (int side = 0; side < SIDES; side++)
            s.wLedInUse[side][LED_RED] = s.wLedInUse[side][LED_GREEN] = s.wLedInUse[side][LED_BLUE] = kFullLed;
    // Must run before MeasurePixelSums, which sets the lamp and dropout colours to 0 for its scan.
    s.ApplyColourSwitches();
    s.MeasurePixelSums(light);
    light.SubtractCells(dark);

    CSumBuf side[SIDES];
    // Three-channel sums are split into sides by planes, others into front and back halves.
    if (s.wChannels == 3)
        light.SplitSidesOfPlanes(side[SIDE_FRONT], side[SIDE_BACK]);
    else
        light.SplitFrontBack(side[SIDE_FRONT], side[SIDE_BACK]);

    LightLevels out;
    const BOOL colour = kind == CScanner::LIGHT_COLOUR_FULL || (kind == CScanner::LIGHT_IN_USE && s.wChannels == 3);
    for (int i = 0; i < SIDES; i++)
    {
        if (!colour)
        {
            out.level[i] = MaxOf(side[i]);
            continue;
        }
        CSumBuf r, g, b;
        side[i].SplitPlanes(r, g, b);
        out.rgb[i][0] = MaxOf(r);
        out.rgb[i][1] = MaxOf(g);
        out.rgb[i][2] = MaxOf(b);
        // The side's level ignores the dropped-out channel, via MinWithoutDropout.
        out.level[i] = CScanner::MinWithoutDropout(out.rgb[i][0], out.rgb[i][1], out.rgb[i][2], s.byDropoutColour[i]);
    }
    return out;
}
} // namespace

void CScanner::MeasureLightLevels(int kind, int* front, int* back)
{
    const LightLevels levels = MeasureLight(*this, kind);
    if (front)
        *front = levels.level[SIDE_FRONT];
    if (back)
        *back = levels.level[SIDE_BACK];
}

void CScanner::MeasureLightLevels(int* front, int* back, int* frontRGB, int* backRGB)
{
    const LightLevels levels = MeasureLight(*this, LIGHT_IN_USE);
    if (front)
        *front = levels.level[SIDE_FRONT];
    if (back)
        *back = levels.level[SIDE_BACK];
    for (int c = 0; c < 3; c++)
    {
        if (frontRGB)
            frontRGB[c] = levels.rgb[SIDE_FRONT][c];
        if (backRGB)
            backRGB[c] = levels.rgb[SIDE_BACK][c];
    }
}
