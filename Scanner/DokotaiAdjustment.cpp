/*
 * Measures, per scan mode and resolution, duplex sum curves of a white sheet and of the empty
 * paper path, then writes their per-pixel ratio as a table for the scanner. One of two capture
 * routines fills the white and empty lists so that entry i of each list shares one header and one
 * set of lamp parameters. RunDokotaiAdjustment divides each white curve by its empty one and
 * splits the result into sides and colour planes. It smooths each part and writes a smoothed and a
 * raw file to the temp folder, then sends the smoothed file to the scanner. The capture runs
 * inside RunCapture, which puts the scanner settings back afterwards.
 */
#include "DokotaiAdjustment.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "CCmdError.h"
#include "CFile.h"
#include "CFileException.h"
#include "CGaussSmoother.h"
#include "CLCAInfoHeaderList.h"
#include "CScannerZelto.h"
#include "DebugLog.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "tagADJUSTPARAMETERS.h"

namespace
{
// The option bytes become the lamp and dropout colours in SetMode and are also written into header
// bytes 32 and 33.
struct DokotaiMode
{
    const char* name;
    int channels;
    BYTE optionA;
    BYTE optionB;
};

const DokotaiMode kModes[] = {
    {"Gray", 1, 0, 0},
    {"Color", 3, 0, 0},
    {"RedEmpha", 1, 0, 1},
};
// The feeder capture sizes its arrays with this count, so it must equal the number of kModes
// entries.
const int kModeCount = 3;
const WORD kResolutions[] = {300, 600};
const int kFeedAttempts = 3;

// Little-endian: Put32 of 0x12345678 at offset 0 gives the bytes 78 56 34 12.
void Put16(BYTE* p, int at, DWORD v)
{
    p[at] = BYTE(v);
    p[at + 1] = BYTE(v >> 8);
}

void Put32(BYTE* p, int at, DWORD v)
{
    Put16(p, at, v);
    Put16(p, at + 2, v >> 16);
}

DWORD Get16(const BYTE* p, int at) { return DWORD(p[at]) | DWORD(p[at + 1]) << 8; }
DWORD Get32(const BYTE* p, int at) { return Get16(p, at) | Get16(p, at + 2) << 16; }

// Every byte not set here stays 0. Offset 6 is 16, which makes WriteDokotaiRecord write 2-byte
// cells, and offsets 16 and 20 take the pixel and cell counts times 2.
void BuildHeader(BYTE* h, int channels, int pixels, int cells, int dpi, BYTE optionA, BYTE optionB)
{
    std::memset(h, 0, CLCAInfoHeaderList::HEADER_SIZE);
    Put16(h, 0, CLCAInfoHeaderList::HEADER_SIZE);
    Put16(h, 4, DWORD(channels));
    Put16(h, 6, 16);
    Put32(h, 12, DWORD(pixels));
    Put32(h, 16, DWORD(pixels) * 2);
    Put32(h, 20, DWORD(cells) * 2);
    Put16(h, 24, DWORD(dpi));
    Put16(h, 26, 1);
    h[32] = optionA;
    h[33] = optionB;
}

// The measured duplex line as the lists hold it: per colour plane the front, then the back in
// reversed pixel order; each side first resized to pixels cells when pixels > 0.
CSumBuf BuildCurve(const CSumBuf& line, int channels, int pixels)
{
    // Example: a gray line of 8 cells with pixels 0 gives cells 0,1,2,3 and then 7,6,5,4.
    CSumBuf planes[3];
    if (channels == 3)
        line.SplitPlanes(planes[0], planes[1], planes[2]);
    else
        planes[0] = line;
    CSumBuf curve;
    for (int c = 0; c < (channels == 3 ? 3 : 1); c++)
    {
        CSumBuf front, back;
        planes[c].SplitFrontBack(front, back);
        if (pixels > 0)
        {
            front.Resize(pixels, CSumBuf::RESIZE_MEAN);
            back.Resize(pixels, CSumBuf::RESIZE_MEAN);
        }
        back.Reverse();
        // The curve grows one plane at a time, front first and then back, so the planes stay in R,
        // G, B order.
        curve.Join(curve, front);
        curve.Join(curve, back);
    }
    // The inputs are already means of one line; a count of 1 makes any later Normalize leave the
    // values as they are.
    curve.SetLineCount(1);
    return curve;
}

// The inverse of BuildCurve's layout: the front and the back side, both in pixel order, each
// with its colour planes joined R, G, B.
void SplitCurve(const CSumBuf& curve, int channels, CSumBuf planesFront[3], CSumBuf planesBack[3])
{
    CSumBuf planes[3];
    const int count = channels == 3 ? 3 : 1;
    if (count == 3)
        curve.SplitPlanes(planes[0], planes[1], planes[2]);
    else
        planes[0] = curve;
    for (int c = 0; c < count; c++)
    {
        planes[c].SplitFrontBack(planesFront[c], planesBack[c]);
        // Reversing the back again restores pixel order. There is no resize, so each side keeps
        // half of its plane's cells.
        planesBack[c].Reverse();
    }
}

CSumBuf JoinPlanes(const CSumBuf planes[3], int count)
{
    CSumBuf out;
    // Only the first count planes are joined; with one channel the other two entries are ignored.
    for (int c = 0; c < count; c++)
        out.Join(out, planes[c]);
    return out;
}

// A dark cell above the lit one (noise) must give 0, not a wrapped value near 2^32.
void SubtractDark(CSumBuf& sums, const CSumBuf& dark) { sums.SubtractClampLow(dark, 0); }

void SetMode(CScanner& s, const DokotaiMode& m, WORD dpi, BOOL options)
{
    // The mode is set to 8 bits, and both sides get the same lamp and dropout colour; options
    // FALSE sets both to 0.
    s.SelectAdjustMode(m.channels, 8, dpi);
    s.bDuplex = 1;
    s.byLampColour[SIDE_FRONT] = s.byLampColour[SIDE_BACK] = options ? m.optionA : 0;
    s.byDropoutColour[SIDE_FRONT] = s.byDropoutColour[SIDE_BACK] = options ? m.optionB : 0;
}

void AddEntry(CLCAInfoHeaderList& list, const BYTE* header, const CSumBuf& curve, const tagADJUSTPARAMETERS& p)
{
    // The parameter block is stored as its raw bytes, and any failure of Add is reported as a lack
    // of memory.
    if (!list.Add(header, curve, reinterpret_cast<const BYTE*>(&p)))
        throw new CCmdError(DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

CString TempFolder()
{
    const CString folder = GetTempFolder();
    if (folder.IsEmpty())
        throw new CCmdError(GetLastError());
    return folder;
}

// Settings changed only for the measurement go back whatever leaves the capture.
class CSettingsRestore
{
public:
    // Copies the scanner's CSetting part when constructed; the destructor writes it back on a
    // normal return and during exception unwinding.
    explicit CSettingsRestore(CScanner& s) : m_scanner(s), m_saved(static_cast<const CSetting*>(&s)) {}
    ~CSettingsRestore() { m_scanner.CopySettingsFrom(&m_saved); }

private:
    CScanner& m_scanner;
    const CSetting m_saved;
};

template <class Capture>
int RunCapture(CScanner& s, Capture capture)
{
    // The restore object lives inside the try block, so the settings are back before the catch
    // resets the message lists.
    try
    {
        CSettingsRestore restore(s);
        return capture();
    }
    catch (CCmdError* e)
    {
        // The unique_ptr deletes the error if ResetMessageLists throws; otherwise the same pointer
        // is rethrown.
        std::unique_ptr<CCmdError> error(e);
        s.ResetMessageLists();
        throw error.release();
    }
}

void WriteBytes(CFile& file, const void* data, UINT n)
{
    try
    {
        file.Write(data, n);
    }
    catch (CFileException* e)
    {
        // The OS code is read before Delete frees the file exception.
        const DWORD code = DWORD(e->m_lOsError);
        e->Delete();
        throw new CCmdError(code);
    }
}

void CreateFile(CFile& file, const CString& path)
{
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
        throw new CCmdError(DWORD(error.m_lOsError));
}

// The record count goes in last, so a file cut short by an error says it holds none.
void FinishFile(CFile& file, const BYTE* header)
{
    try
    {
        // This overwrites the placeholder header that was written first, putting the final record
        // count at offset 8.
        file.SeekToBegin();
        file.Write(header, DOKOTAI_FILE_HEADER_SIZE);
        file.Close();
    }
    catch (CFileException* e)
    {
        const DWORD code = DWORD(e->m_lOsError);
        e->Delete();
        throw new CCmdError(code);
    }
}
} // namespace

int CaptureDokotaiFeeder(CScanner& s, CLCAInfoHeaderList& white, CLCAInfoHeaderList& empty)
{
    // The sheet is measured first, then ejected, and then the empty path is measured with each
    // mode's parameters from the sheet. The result is 2 resolutions × 3 modes × 2 lists = 12.
    return RunCapture(s, [&]() {
        s.bDuplex = 1;
        int fed = 0;
        // The loop stops at the first nonzero TryFeedPaper result, after three tries at most.
        for (int attempt = 0; attempt < kFeedAttempts && !fed; attempt++)
            fed = s.TryFeedPaper();
        if (!fed)
            throw new CCmdError(LocGetString("No paper"));

        tagADJUSTPARAMETERS params[kModeCount];
        CSumBuf dark[kModeCount], sheet[kModeCount], path[kModeCount];
        for (int m = 0; m < kModeCount; m++)
        {
            SetMode(s, kModes[m], 300, TRUE);
            s.AdjustLampAnapro();
            s.GetAdjustParameters(params[m]);
            // The sums taken with nScanMode 255 serve as the dark level, and those with 254 as the
            // lit values.
            s.nScanMode = 255;
            for (int i = 0; i < 4; i++)
                s.MeasurePixelSums(dark[m]);
            s.nScanMode = 254;
            const int passes = CScanner::IsModel7840Group() ? 4 : 1;
            for (int i = 0; i < passes; i++)
            {
                s.SetLineCount(200);
                CSumBuf lines;
                s.MeasureAdjustLines(lines);
                sheet[m].Add(lines);
            }
            // The summed passes become one line's rounded mean before the dark level is
            // subtracted.
            sheet[m].Normalize();
            SubtractDark(sheet[m], dark[m]);
        }

        s.TryEjectPaper();

        for (int m = 0; m < kModeCount; m++)
        {
            SetMode(s, kModes[m], 300, TRUE);
            // The parameters found on the sheet are applied again, so both curves of a mode share
            // one lamp setting.
            s.SetAdjustParameters(params[m]);
            s.nScanMode = 254;
            for (int i = 0; i < 10; i++)
            {
                CSumBuf one;
                s.MeasurePixelSums(one);
                path[m].Add(one);
            }
            path[m].Normalize();
            SubtractDark(path[m], dark[m]);
        }

        int added = 0;
        for (WORD dpi : kResolutions)
        {
            for (int m = 0; m < kModeCount; m++)
            {
                // Everything is measured at 300 dpi; each resolution's line pixel count then
                // resizes both sides of both curves to the same length.
                s.SetResolution(dpi);
                const int pixels = s.GetLinePixels();
                const CSumBuf sheetCurve = BuildCurve(sheet[m], kModes[m].channels, pixels);
                const CSumBuf pathCurve = BuildCurve(path[m], kModes[m].channels, pixels);
                BYTE header[CLCAInfoHeaderList::HEADER_SIZE];
                BuildHeader(header, kModes[m].channels, pixels, int(sheetCurve.GetSize()), dpi, kModes[m].optionA,
                            kModes[m].optionB);
                // The same header and parameters go into both lists, keeping entry i of white and
                // empty paired.
                AddEntry(white, header, sheetCurve, params[m]);
                AddEntry(empty, header, pathCurve, params[m]);
                added += 2;
            }
        }
        return added;
    });
}

int CaptureDokotaiNearFar(CScanner& s, CLCAInfoHeaderList& white, CLCAInfoHeaderList& empty)
{
    return RunCapture(s, [&]() {
        static const char* const kAsk[2] = {"白板を入れて", "搬送路をクリアにして"};
        static const char* const kPass[2] = {"Near", "Far"};
        const CString folder = TempFolder();
        int added = 0;
        for (int pass = 0; pass < 2; pass++)
        {
            // Pass 0 fills the white list and pass 1 the empty list. Both walk the resolutions and
            // modes in the same order, so the entry indices match.
            CLCAInfoHeaderList& list = pass == 0 ? white : empty;
            if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
                show(kAsk[pass], "");
            int entry = 0;
            for (WORD dpi : kResolutions)
            {
                for (const DokotaiMode& mode : kModes)
                {
                    SetMode(s, mode, dpi, TRUE);
                    tagADJUSTPARAMETERS params;
                    if (pass == 0)
                    {
                        s.AdjustLampAnapro();
                        s.GetAdjustParameters(params);
                    }
                    else
                    {
                        // The empty-path pass reuses the lamp parameters that the white pass
                        // stored at the same entry index.
                        std::memcpy(&params, white.GetParameters(entry), sizeof params);
                        s.SetAdjustParameters(params);
                    }
                    const char* kind = mode.channels == 3 ? "Color" : "BW";
                    s.nScanMode = 254;
                    CSumBuf sums;
                    for (int i = 0; i < 10; i++)
                    {
                        CSumBuf one;
                        s.MeasurePixelSums(one);
                        sums.Add(one);
                    }
                    sums.Normalize();
                    CString name;
                    // For example, this gives the folder followed by "300_Color_W_Near.log". The W
                    // log holds the values before the dark level is subtracted and the B log the
                    // values after.
                    name.Format("%s%d_%s_%s_%s.log", (LPCSTR)folder, int(dpi), kind, "W", kPass[pass]);
                    sums.SaveText(name);

                    s.nScanMode = 255;
                    CSumBuf dark;
                    s.MeasurePixelSums(dark);
                    SubtractDark(sums, dark);
                    name.Format("%s%d_%s_%s_%s.log", (LPCSTR)folder, int(dpi), kind, "B", kPass[pass]);
                    sums.SaveText(name);

                    s.SetResolution(dpi);
                    // pixels 0 skips the resize, so the curve keeps its measured cell count while
                    // the header takes this resolution's pixel count.
                    const CSumBuf curve = BuildCurve(sums, mode.channels, 0);
                    BYTE header[CLCAInfoHeaderList::HEADER_SIZE];
                    BuildHeader(header, mode.channels, s.GetLinePixels(), int(curve.GetSize()), dpi, 0, 0);
                    AddEntry(list, header, curve, params);
                    added++;
                    entry++;
                }
            }
        }
        return added;
    });
}

void DokotaiRatio(CSumBuf& out, const CSumBuf& white, const CSumBuf& empty)
{
    // Example: white 3000 over empty 2000 gives 3000 × 4096 / 2000 = 6144. The product is a 32-bit
    // UINT, so white cells must stay at or below 1048575.
    out = white;
    out.Multiply(DOKOTAI_UNITY);
    out.DivideCells(empty);
}

int WriteDokotaiRecord(CFile& file, BYTE* fileHeader, BYTE* recordHeader, const CSumBuf& curve)
{
    const int cells = int(curve.GetSize());
    // Offset 6 holding 32 selects 4-byte cells; any other value gives 2-byte cells capped at
    // 0xFFFF, so a ratio of 70000 is written as 65535.
    const bool wide = Get16(recordHeader, 6) == 32;
    std::vector<BYTE> data(CLCAInfoHeaderList::HEADER_SIZE + size_t(cells) * (wide ? 4 : 2));
    std::memcpy(data.data(), recordHeader, CLCAInfoHeaderList::HEADER_SIZE);
    BYTE* p = data.data() + CLCAInfoHeaderList::HEADER_SIZE;
    const UINT* v = curve.GetData();
    for (int i = 0; i < cells; i++)
    {
        if (wide)
        {
            Put32(p, 4 * i, v[i]);
        }
        else
        {
            Put16(p, 2 * i, v[i] > 0xFFFF ? 0xFFFF : v[i]);
        }
    }
    WriteBytes(file, data.data(), UINT(data.size()));
    // The record count at offset 8 of the file header goes up only after the write has succeeded.
    Put32(fileHeader, 8, Get32(fileHeader, 8) + 1);
    return 1;
}

void SmoothDokotaiCurve(CGaussSmoother& smoother, CSumBuf& out, const CSumBuf& in, int dpi)
{
    const int n = int(in.GetSize());
    out.SetSize(n);
    out.SetLineCount(in.GetLineCount());
    // Kernels are built again for each curve length; a nonzero result from either step becomes a
    // CCmdError carrying GetLastError.
    if (smoother.BuildKernels(n) != 0 || smoother.Smooth(out.GetData(), in.GetData(), n, 0, dpi) != 0)
        throw new CCmdError(GetLastError());
}

int RunDokotaiAdjustment(CScanner& s, const int* mode)
{
    CLCAInfoHeaderList white, empty;
    const int entries = *mode == 0 ? CaptureDokotaiFeeder(s, white, empty) : CaptureDokotaiNearFar(s, white, empty);
    // Without entries, no file is created and nothing is sent to the scanner.
    if (entries == 0)
        return 0;

    const CString folder = TempFolder();
    const CString smoothedPath = folder + "Dokotai.dat";
    const CString rawPath = folder + "DokotaiRaw.dat";
    CFile smoothedFile, rawFile;
    CreateFile(smoothedFile, smoothedPath);
    CreateFile(rawFile, rawPath);
    BYTE smoothedHeader[DOKOTAI_FILE_HEADER_SIZE] = {}, rawHeader[DOKOTAI_FILE_HEADER_SIZE] = {};
    // The time is cut to 32 bits. Both files start with the same stamp and a record count of 0
    // until FinishFile.
    Put32(smoothedHeader, 0, DWORD(ULONGLONG(LONGLONG(std::time(nullptr)))));
    std::memcpy(rawHeader, smoothedHeader, sizeof rawHeader);
    WriteBytes(smoothedFile, smoothedHeader, sizeof smoothedHeader);
    WriteBytes(rawFile, rawHeader, sizeof rawHeader);

    CGaussSmoother smoother;
    for (int i = 0; i < white.GetCount(); i++)
    {
        CSumBuf ratio;
        DokotaiRatio(ratio, *white.GetCurve(i), *empty.GetCurve(i));
        BYTE header[CLCAInfoHeaderList::HEADER_SIZE];
        std::memcpy(header, white.GetHeader(i), sizeof header);
        const int channels = int(Get16(header, 4));
        const int dpi = int(Get16(header, 24));
        const int count = channels == 3 ? 3 : 1;

        CSumBuf front[3], back[3], smoothFront[3], smoothBack[3];
        SplitCurve(ratio, channels, front, back);
        for (int c = 0; c < count; c++)
        {
            SmoothDokotaiCurve(smoother, smoothFront[c], front[c], dpi);
            SmoothDokotaiCurve(smoother, smoothBack[c], back[c], dpi);
        }
        const CSumBuf rawSides[2] = {JoinPlanes(front, count), JoinPlanes(back, count)};
        const CSumBuf smoothSides[2] = {JoinPlanes(smoothFront, count), JoinPlanes(smoothBack, count)};

        // Offset 28 marks the smoothed records with 1 and the raw ones with 0, and offset 2 is the
        // side, 0 then 1. Each white entry therefore gives two records per file.
        Put32(header, 8, DOKOTAI_UNITY);
        Put32(header, 16, Get32(header, 12) * 2);
        Put32(header, 20, DWORD(smoothSides[0].GetSize()) * 2);
        Put32(header, 28, 1);
        for (int side = 0; side < 2; side++)
        {
            Put16(header, 2, DWORD(side));
            WriteDokotaiRecord(smoothedFile, smoothedHeader, header, smoothSides[side]);
        }
        Put32(header, 28, 0);
        for (int side = 0; side < 2; side++)
        {
            Put16(header, 2, DWORD(side));
            WriteDokotaiRecord(rawFile, rawHeader, header, rawSides[side]);
        }
    }
    FinishFile(smoothedFile, smoothedHeader);
    FinishFile(rawFile, rawHeader);

    // Only the smoothed file goes to the scanner, and only after FinishFile has closed both files.
    s.WriteAdjustDataToScanner(smoothedPath);
    return 0;
}

int RunDokotaiAdjustment(const int* mode)
{
    CScannerZelto* scanner = GetScanner();
    if (!scanner)
        throw new CCmdError(DWORD(ERROR_INVALID_HANDLE));
    return RunDokotaiAdjustment(*scanner, mode);
}

void CScanner::DokotaiAdjustment()
{
    SetStatusText(LocGetString("Dokotai Adjustment ..."));
    // Mode 0 selects the feeder capture. If the adjustment throws, the completion text is never
    // set.
    const int mode = 0;
    RunDokotaiAdjustment(*this, &mode);
    SetStatusText(LocGetString("Dokotai Adjustment Completed"));
}
