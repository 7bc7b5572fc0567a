// The engine's image scans: the raw and shading test scan into TIFF and BMP files, and the page
// scans that collect the pipeline's strips into one image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "BmpTiffWriter.h"
#include "CCmdError.h"
#include "CImageBandQueue.h"
#include "CMessageEnd.h"
#include "CMessageImage.h"
#include "CMessageLong.h"
#include "CMessageStart.h"
#include "CScanner.h"
#include "CServiceData.h"
#include "DebugLog.h"
#include "LineUtilities.h"
#include "LocText.h"
#include "ProgramUtil.h"
#include "ScanLineRoutines.h"
#include "WinFile.h"
#include "WinThread.h"

namespace
{
// Scaled by the resolution in ScanImageFrontBack: at 200 dpi the full width is 5104 * 200 / 600 =
// 1701 pixels.
const int kFullWidthAt600 = 5104;

// Always asks for at least one element, so a zero count still yields a usable pointer; a failed
// allocation becomes a thrown heap CCmdError, which callers catch as a pointer and delete.
template <typename T> std::unique_ptr<T[]> Allocate(size_t n)
{
    std::unique_ptr<T[]> p(new (std::nothrow) T[n ? n : 1]);
    if (!p)
        throw new CCmdError(LocGetString("Not enough memory."));
    return p;
}

// Does nothing when no scan message callback is registered.
void ShowMessage(LPCSTR text, LPCSTR caption)
{
    if (SCAN_MESSAGE_PROC show = GetScanMessageProc())
        show(text, caption);
}

// The 16-bit picture (rows stride samples apart, colour as red, green, blue) as a TIFF and its
// top 8 bits as a bitmap, whose colour pixels are stored blue, green, red.
void SavePicture(LPCSTR tiffPath, LPCSTR bmpPath, const WORD* picture, size_t stride, int width, int lines,
                 int channels, int dpi)
{
    const size_t samples = size_t(width) * size_t(channels);
    // The TIFF row pitch is passed in bytes (stride WORDs times two), and each pixel gets 16 bits
    // per channel.
    SaveTiffFile(tiffPath, picture, width, lines, int(stride * sizeof(WORD)), dpi, channels * 16);
    std::unique_ptr<BYTE[]> bytes = Allocate<BYTE>(samples * size_t(lines));
    for (int y = 0; y < lines; y++)
    {
        const WORD* in = picture + size_t(y) * stride;
        BYTE* out = bytes.get() + size_t(y) * samples;
        if (channels == 3)
            for (size_t i = 0; i < samples; i += 3)
            {
                // Shifting right by 4 and casting to BYTE keeps bits 4 to 11 of each sample; the
                // colour case swaps the first and third sample of every triplet.
                out[i] = BYTE(in[i + 2] >> 4);
                out[i + 1] = BYTE(in[i + 1] >> 4);
                out[i + 2] = BYTE(in[i] >> 4);
            }
        else
            for (size_t i = 0; i < samples; i++)
                out[i] = BYTE(in[i] >> 4);
    }
    // Bitmap rows are packed back to back, samples bytes each, which is the row length passed
    // last.
    SaveBmpFile(bmpPath, bytes.get(), width, lines, dpi, channels * 8, int(samples));
}

// Every way out of a page scan waits for the reader threads and empties the lists.
class CListsReset
{
public:
    // Declared before BeginReading in the page scans, so an exception from BuildImageMessage still
    // resets the lists; copying is deleted so the reset runs exactly once.
    explicit CListsReset(CScanner& s) : m_s(s) {}
    CListsReset(const CListsReset&) = delete;
    CListsReset& operator=(const CListsReset&) = delete;
    ~CListsReset() { m_s.ResetMessageLists(); }

private:
    CScanner& m_s;
};

// The new message is handed to Put and not deleted here.
void PutSetting(CScanner& s, int id, int value) { s.m_CommandList.Put(new CMessageLong(id, value)); }

// Only H390 group models store the front image sensor type as the sub type; called before each
// page scan starts reading.
void RefreshSensorSubType(CScanner& s)
{
    if (!CScanner::IsModelH390Group())
        return;
    BYTE front = 0;
    s.GetImageSensorType(&front, NULL);
    s.SetSensorSubType(front);
}
} // namespace

void CScanner::SaveRawAndShadingImage(LPCSTR tiffPath)
{
    // Used as the line count only when it is 1 to GetMaxLines(); 0 or anything out of range scans
    // the maximum and sets bScanModeFlag.
    const int scanLength = GetAdjustProfileInt("Scan Length", 0);
    RedefineScanMode();
    nScanMode = 0;
    // When the format is not 16, the settings changed above stay changed when the method returns
    // at the message.
    if (byScanFormat != 16)
        bDuplex = 0;
    SetResolution(wXResolution);
    wBitsPerSample = 12;
    SetPixelsPerLine(GetMaxPixels());
    bScanModeFlag = 0;
    if (byScanFormat != 16)
    {
        ShowMessage(LocGetString("not line order"), "");
        return;
    }

    const int maxLines = GetMaxLines();
    nLines = scanLength >= 1 && scanLength <= maxLines ? scanLength : maxLines;
    bScanModeFlag = nLines == maxLines;
    nBytesPerLine = GetBytesPerLine(nPixelsPerLine);
    byFilter = 0;
    bScannerFlag = 1;
    // Lamp colour, dropout colour and emphasis are cleared on every side before DefineScanMode
    // reads them.
    for (int side = 0; side < SIDES; side++)
        byLampColour[side] = byDropoutColour[side] = byEmphasis[side] = 0;
    DefineScanMode();
    DefineFilterScanMode();
    DefineAddScanMode(TRUE);

    // The adjusted LED, offset and gain values must be in the current group before SetAdjustData
    // sends them.
    std::memcpy(wLedInUse, wLedAdjusted, sizeof(wLedInUse));
    std::memcpy(byOffset[AFE_GROUP_CURRENT], byOffset[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);
    std::memcpy(byGain[AFE_GROUP_CURRENT], byGain[AFE_GROUP_ADJUSTED], AFE_GROUP_BYTES);
    SetAdjustData(this);
    SetWindow(0, this);
    SetWindow(1, this);
    Scan(bDuplex, nScanMode);

    const int sides = bDuplex ? 2 : 1;
    const int channels = std::max(1, int(wChannels));
    const int pixels = nPixelsPerLine;
    const INT_PTR bytesPerLine = nBytesPerLine;
    // Guards the divisions by bytesPerLine and channels below.
    if (bytesPerLine <= 0 || pixels <= 0)
        throw new CCmdError(LocGetString("Software error"));
    CByteArray packed;
    {
        CMessageQueue blocks(TRUE);
        ReadImageToQueue(blocks);
        blocks.ReadAllData(packed);
    }
    // A partial last line is dropped: 10,500 bytes at 1,000 bytes per line gives 10 lines, and
    // SetSize trims the data to 10,000.
    const int lines = int(packed.GetSize() / bytesPerLine);
    packed.SetSize(INT_PTR(lines) * bytesPerLine);

    // Each line channel by channel: one channel's share of the packed line holds both sides.
    LogPrintf("Expand12To16Bit Start\n");
    // Duplex at 2,000 pixels gives a share of 4,000 samples per channel, so a colour line holds
    // 12,000 samples.
    const int share = sides * pixels;
    const size_t lineSamples = size_t(channels) * size_t(share);
    std::unique_ptr<WORD[]> unpacked = Allocate<WORD>(lineSamples * size_t(lines) + 1);
    // Each channel's share lies planeBytes apart in the packed line, and Expand12To16Bit widens
    // one share at a time.
    const INT_PTR planeBytes = bytesPerLine / channels;
    for (int y = 0; y < lines; y++)
        for (int c = 0; c < channels; c++)
            Expand12To16Bit(unpacked.get() + y * lineSamples + size_t(c) * share,
                            packed.GetData() + y * bytesPerLine + c * planeBytes, share);
    LogPrintf("Expand12To16Bit End\n");
    // Swapping with an empty vector frees the packed bytes before the interleaved copy is
    // allocated.
    std::vector<BYTE>().swap(packed.Vector());

    // The front side only: colour interleaved red, green, blue per pixel, the order the TIFF
    // header declares; gray lines as they lie.
    std::unique_ptr<WORD[]> interleaved;
    const WORD* picture = unpacked.get();
    size_t stride = lineSamples;
    // Runs at most once and only for colour. PlanesToTriplets takes the first pixels samples of
    // each plane, with the planes share samples apart, and makes the triplets; picture and stride
    // are then retargeted. Gray keeps the unpacked rows, and only the first pixels samples of each
    // row are written.
    const auto interleave = [&]() {
        if (channels != 3 || interleaved)
            return;
        interleaved = Allocate<WORD>(size_t(pixels) * 3 * size_t(lines) + 1);
        for (int y = 0; y < lines; y++)
            PlanesToTriplets(interleaved.get() + size_t(y) * pixels * 3, unpacked.get() + y * lineSamples,
                             pixels, share);
        picture = interleaved.get();
        stride = size_t(pixels) * 3;
    };

    // The raw picture goes to a temporary TIFF path and nama.bmp; the shading picture goes to
    // tiffPath and shading.bmp.
    if (GetAdjustProfileInt("GetRawImage", 0))
    {
        interleave();
        SavePicture(GetTempFilePath("nama.tif"), "nama.bmp", picture, stride, pixels, lines, channels, wXResolution);
    }
    if (GetAdjustProfileInt("GetShadingImage", 1))
    {
        LogPrintf("Bit Adjustment Start\n");
        LogPrintf("Bit Adjustment End\n");
        if (channels == 3)
        {
            LogPrintf("LineToPixel Start\n");
            interleave();
            LogPrintf("LineToPixel End\n");
        }
        LogPrintf("Save Tiff Start\n");
        SavePicture(tiffPath, "shading.bmp", picture, stride, pixels, lines, channels, wXResolution);
        LogPrintf("Save Tiff End\n");
    }
}

void CScanner::SaveRawImage(const WORD* data, int bytesPerLine, int lines, int samplesPerLine)
{
    LogPrintf("Raw Image Start\n");
    const int channels = std::max(1, int(wChannels));
    std::unique_ptr<WORD[]> converted;
    // Only colour line-order data is reordered; anything else is written as given.
    if (data && channels == 3 && byScanFormat == 16 && lines > 0 && bytesPerLine > 0)
    {
        // Line order (each plane's samples of both sides in turn) to pixel order.
        const size_t stride = size_t(bytesPerLine) / sizeof(WORD);
        // Each line holds three planes of plane samples, each covering both sides: 6,000 samples
        // per line gives planes of 2,000.
        const int plane = samplesPerLine / 3;
        // If a line's samples would not fit in its row, the data is saved without reordering.
        if (size_t(samplesPerLine) <= stride)
        {
            // The converted buffer has the source's row layout, so the offset at serves both.
            converted = Allocate<WORD>(stride * size_t(lines));
            for (int y = 0; y < lines; y++)
            {
                const size_t at = size_t(y) * stride;
                PlanesToTriplets(converted.get() + at, data + at, plane, plane);
            }
            data = converted.get();
        }
    }
    // The TIFF width is samples per pixel row: 6,000 colour samples give 2,000 pixels.
    SaveTiffFile("nama.tif", data, samplesPerLine / channels, lines, bytesPerLine, wXResolution, channels * 16);
    LogPrintf("Raw Image End\n");
}

// Reads m_Images, blocking, in two phases. First it skips to an image, page end or end. Long
// messages update settings and are freed, and an error message is kept; a later error replaces and
// frees the earlier one. At end it throws the kept error or returns NULL. Otherwise it gathers
// strips until the page end or end. An empty band returns NULL, and the caller owns the merged
// page.
CMessageImage* CScanner::BuildImageMessage(CSetting& settings)
{
    std::unique_ptr<CCmdError> error;
    CMessage* msg = NULL;
    for (;;)
    {
        msg = m_Images.Get(TRUE);
        const int type = msg->GetType();
        if (type == MSGTYPE_IMAGE || type == MSGTYPE_PAGEEND || type == MSGTYPE_END)
            break;
        if (type == MSGTYPE_ERROR)
            error.reset(static_cast<CCmdError*>(msg));
        else
        {
            if (type == MSGTYPE_LONG)
                settings.ApplyMessage(msg);
            delete msg;
        }
    }
    // A page end reached in the first phase falls through: the second loop deletes it and breaks,
    // and with no error and no strips the result is NULL.
    if (msg->GetType() == MSGTYPE_END)
    {
        delete msg;
        if (error)
            throw error.release();
        return NULL;
    }

    CImageBandQueue band;
    // The first pass uses the message that ended the first loop; continue still runs the loop's
    // Get, so the next message is fetched.
    for (;; msg = m_Images.Get(TRUE))
    {
        const int type = msg->GetType();
        if (type == MSGTYPE_IMAGE)
        {
            // The strip is freed at the end of each pass whether or not Append succeeded; a failed
            // Append is recorded as an error, and reading goes on to the page end.
            std::unique_ptr<CMessageImage> strip(static_cast<CMessageImage*>(msg));
            if (!band.Append(*strip))
                error.reset(new CCmdError(LocGetString("Not enough memory.")));
            continue;
        }
        if (type == MSGTYPE_ERROR)
        {
            error.reset(static_cast<CCmdError*>(msg));
            continue;
        }
        delete msg;
        if (type == MSGTYPE_END || type == MSGTYPE_PAGEEND)
            break;
    }
    // A page with a strip missing is no page: its error goes to the caller.
    if (error)
        throw error.release();
    // Names the CImagePtrList base so that class's IsEmpty is the one called.
    if (band.CImagePtrList::IsEmpty())
        return NULL;
    // A failed allocation or merge is reported as a memory error.
    std::unique_ptr<CMessageImage> page(new (std::nothrow) CMessageImage);
    if (!page || !band.MergeAll(*page))
        throw new CCmdError(LocGetString("Not enough memory."));
    return page.release();
}

void CScanner::ScanImage(CImage& out)
{
    // The order matters: the sub type is refreshed, the reset guard set and the settings copied,
    // all before BeginReading starts the reader.
    RefreshSensorSubType(*this);
    CListsReset reset(*this);
    // Once the reader runs, it writes the scanner's settings as it takes the requests: the copy is
    // taken before, and follows the settings through the messages the pipeline hands on.
    CSetting copy(*this);
    BeginReading();
    // Each pair is a setting id and value, queued before the start and end messages; the
    // resolutions come from the scanner's current settings.
    const int settings[][2] = {{11, 0}, {2, wXResolution}, {3, wYResolution}, {4, -1}, {5, -1},
                               {6, 0},  {7, 0},            {8, 8},            {9, 1}};
    for (const auto& s : settings)
        PutSetting(*this, s[0], s[1]);
    m_CommandList.Put(new CMessageStart);
    m_CommandList.Put(new CMessageEnd);
    std::unique_ptr<CMessageImage> page(BuildImageMessage(copy));
    // With no page, out is left as it was.
    if (page)
        out.MoveFrom(*page);
}

void CScanner::ScanImageFrontBack(CImage& front, CImage& back, int xOffset, int yOffset, int pixels, int lines,
                                  WORD xRes, WORD yRes, BOOL toEnd, BOOL split)
{
    // Computed before the settings copy is taken, so the copy carries it.
    nBytesPerLine = GetBytesPerLine(pixels);
    // Scanning to the end sends a line count of -1 and sets the scan mode flag.
    if (toEnd)
    {
        bScanModeFlag = 1;
        lines = -1;
    }
    RefreshSensorSubType(*this);
    CListsReset reset(*this);
    CSetting copy(*this);
    BeginReading();
    const int settings[][2] = {{11, 0},      {2, xRes},    {3, yRes}, {4, -1}, {5, lines},
                               {6, xOffset}, {7, yOffset}, {8, 8},    {9, 1}};
    for (const auto& s : settings)
        PutSetting(*this, s[0], s[1]);
    m_CommandList.Put(new CMessageStart);
    m_CommandList.Put(new CMessageEnd);
    std::unique_ptr<CMessageImage> page(BuildImageMessage(copy));

    // Waits up to 100 polls of 100 ms, that is 10 seconds, for the paper to eject; a timeout only
    // shows a message, and the method goes on.
    int tries = 0;
    for (; tries < 100 && !IsPaperEjected(); tries++)
        Sleep(100);
    if (tries == 100)
        ShowMessage(LocGetString("Error wait paper eject process is time limitation."), "");
    if (!page)
        return;

    if (split)
    {
        CServiceData service;
        ReadServiceData(service);
        // The offset is a device value: 64 bits, and a shift that leaves no line is refused.
        const LONGLONG d = LONG(service.GetDWord(0));
        // Worked through: d = 5,080 at xRes 200 gives 5080 * 200 * 10 / 254 / 1000 = 40 lines.
        const LONGLONG shift = d * xRes * 10 / 254 / 1000;
        const LONGLONG absShift = std::llabs(shift);
        const int channels = std::max(1, page->GetSamplesPerPixel());
        const LONGLONG stride = page->GetStride();
        // The usable lines are capped both by the data size and by the page height.
        const LONGLONG pageLines =
            std::min<LONGLONG>(stride > 0 ? LONGLONG(page->GetDataSize()) / (channels * stride) : 0, page->GetHeight());
        const LONGLONG kept = pageLines - absShift;
        if (kept < 1)
            throw new CCmdError(LocGetString("Software error"));
        // Each side is as wide as the page's half-line, so no copy can run past its image.
        const int half = page->GetWidth() / 2;
        if (!front.Create(half, int(kept), 8, channels) || !back.Create(half, int(kept), 8, channels))
            throw 0;
        const size_t halfBytes = size_t(half) * size_t(channels);
        for (LONGLONG i = 0; i < pageLines; i++)
        {
            const BYTE* line = page->GetLinePtr(int(i));
            const LONGLONG f = shift >= 0 ? (i < kept ? i : -1) : (i >= absShift ? i - absShift : -1);
            const LONGLONG b = shift >= 0 ? (i >= absShift ? i - absShift : -1) : (i < kept ? i : -1);
            if (f >= 0)
                std::memcpy(front.GetLinePtr(int(f)), line, halfBytes);
            if (b >= 0)
                std::memcpy(back.GetLinePtr(int(b)), line + halfBytes, halfBytes);
        }
    }
    else
        front.MoveFrom(*page);

    // Centre the requested width at the scan resolution; never wider than the image holds.
    const int full = int(xRes) * kFullWidthAt600 / 600;
    // At 200 dpi with 1,600 pixels requested, full is 1701 and margin is 50. The width is capped
    // at 1651 and 50 columns are cut, leaving at most 1601. A request wider than full gives a
    // margin of 0.
    const int margin = std::max(0, (full - pixels) / 2);
    // The back image is trimmed only in split mode.
    CImage* results[2] = {&front, split ? &back : NULL};
    for (CImage* image : results)
    {
        if (!image || image->GetWidth() <= 0)
            continue;
        image->SetWidth(std::min(full - margin, image->GetWidth()));
        image->DeleteColumns(0, margin);
    }
}
