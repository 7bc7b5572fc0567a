/*
 * Builds the standard device commands. Each method copies a fixed command template, patches bytes
 * from its arguments or the scanner's settings, and runs it through ExecuteNoData, ReadArray,
 * WriteArray or Read. The Try forms and a few setters catch the thrown CCmdError pointer and
 * delete it through unique_ptr, returning 1/0 or nothing. Image and status reads set m_bEndOfData
 * when an error passes IsILI, and ReadImageToQueue keeps queuing 1048576-byte blocks until that
 * flag is set. OnScanMessage routes operator text to the callback from SetScanMessageProc, or to
 * the log, and answers a feed request by feeding paper.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "CCDB_Read.h"
#include "CCDB_SetWindow.h"
#include "CCDB_SetWindowData.h"
#include "CCmdError.h"
#include "CMessageString.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "LocText.h"

namespace
{
const BYTE kTestUnitReady[6] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kObjectPosition[10] = {0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kModeSelect[6] = {0x15, 0x10, 0x00, 0x00, 0x0C, 0x00};
const BYTE kInquiry[6] = {0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kVitalData[6] = {0x12, 0x01, 0xF0, 0x00, 0x40, 0x00};
const BYTE kScan[6] = {0x1B, 0x00, 0x00, 0x00, 0x00, 0x00};
const BYTE kReadScanStatus[10] = {0x28, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
const BYTE kReadStatusBit[10] = {0x28, 0x00, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
const BYTE kReadDfdBlock[10] = {0x28, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00};
const BYTE kReadPaperEjected[10] = {0x28, 0x00, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
const BYTE kWritePowerLed[10] = {0x2A, 0x00, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};
const BYTE kReadEventData[10] = {0x28, 0x00, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00};

const int kImageBlockSize = 1048576;
const int kMaxEventReads = 100;

enum
{
    MSGCODE_OPERATOR_TEXT = 59,
    MSGCODE_FEED_PAPER = 60
};

// Shared by every scanner object and NULL until SetScanMessageProc; while it is NULL, operator
// text goes to the debug log.
SCAN_MESSAGE_PROC g_scanMessageProc = NULL;

// Zeroes the array so bytes the device does not return read as 0; a zero length skips memset.
void SizeZeroed(CByteArray& out, int length)
{
    out.SetSize(length);
    if (length > 0)
        std::memset(out.GetData(), 0, size_t(length));
}

// Positions and sizes go to the device in 1/1200 inch.
LONG ToUnits(int value, WORD resolution) { return LONG(int64_t(value) * 1200 / resolution); }
} // namespace

void SetScanMessageProc(SCAN_MESSAGE_PROC proc) { g_scanMessageProc = proc; }
SCAN_MESSAGE_PROC GetScanMessageProc() { return g_scanMessageProc; }

void CScanner::TestUnitReady()
{
    CCDB cdb(kTestUnitReady, sizeof(kTestUnitReady));
    ExecuteNoData(cdb);
}

void CScanner::TryTestUnitReady()
{
    try
    {
        TestUnitReady();
    }
    catch (CCmdError* e)
    {
        // Owning the pointer deletes the error; any command error is swallowed, and the caller
        // gets no signal.
        std::unique_ptr<CCmdError> drop(e);
    }
}

void CScanner::ObjectPosition(int type)
{
    CCDB cdb(kObjectPosition, sizeof(kObjectPosition));
    // Only the low three bits of type reach byte 1, so 9 is sent as 1.
    cdb.SetByte(1, BYTE(type & 7));
    ExecuteNoData(cdb);
}

int CScanner::TryObjectPosition(int type)
{
    try
    {
        ObjectPosition(type);
        return 1;
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> drop(e);
        return 0;
    }
}

// Each wrapper fixes the type: feed 5, eject 4, load 1, position 2. The Try forms return 1 on
// success and 0 after a command error.
void CScanner::FeedPaper() { ObjectPosition(5); }
void CScanner::EjectPaper() { ObjectPosition(4); }
int CScanner::TryLoadPaper() { return TryObjectPosition(1); }
int CScanner::TryPositionPaper() { return TryObjectPosition(2); }
int CScanner::TryFeedPaper() { return TryObjectPosition(5); }
int CScanner::TryEjectPaper() { return TryObjectPosition(4); }

void CScanner::SetMeasurementUnit(WORD divisor)
{
    try
    {
        // Sends a 12-byte page with the divisor as a word at byte 8; a failure is dropped, so the
        // caller is never told.
        CCDB cdb(kModeSelect, sizeof(kModeSelect));
        CMsgBuffer data(12);
        data.SetByte(4, 0x03);
        data.SetByte(5, 0x06);
        data.SetWord(8, divisor);
        WriteArray(cdb, data);
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> drop(e);
    }
}

void CScanner::SetWindow(BYTE windowId, tagSETTING* s)
{
    // A null s selects the scanner object's own tagSETTING part.
    const tagSETTING& src = s ? *s : *this;
    // A resolution of 0 cannot be sent: every size would divide by it.
    if (src.wXResolution == 0 || src.wYResolution == 0)
        throw new CCmdError("Software error");

    CCDB_SetWindow cdb;
    CCDB_SetWindowData data;
    data.SetWindowID(windowId);
    data.SetXResolution(src.wXResolution);
    data.SetYResolution(src.wYResolution);
    data.SetBitsPerPixel(BYTE(src.wBitsPerSample & 0xFF));
    // One channel selects composition 2; any other count selects 5.
    data.SetImageComposition(src.wChannels == 1 ? 2 : 5);
    // The vendor flag always comes from the scanner object's own block.
    data.SetVendorFlags(bScannerFlag ? 8 : 0);
    data.SetPaddingType(src.byScanFormat);
    // Sizes use the resolutions as stored in the page. For example, 2480 pixels at 300 give
    // 2480*1200/300 = 9920; the 64-bit product keeps large values from overflowing before the
    // division.
    const WORD x = data.GetXResolution();
    const WORD y = data.GetYResolution();
    data.SetWidth(ToUnits(src.nPixelsPerLine, x));
    data.SetLength(ToUnits(src.nLines, y));
    data.SetULX(ToUnits(src.nXOffset, x));
    data.SetULY(ToUnits(src.nYOffset, y));
    WriteArray(cdb, data);
}

void CScanner::Inquiry(CByteArray& out, int length)
{
    CCDB cdb(kInquiry, sizeof(kInquiry));
    // The command carries only the low byte of length, while out is still sized and zeroed to the
    // full length.
    cdb.SetByte(4, BYTE(length & 0xFF));
    SizeZeroed(out, length);
    ReadArray(cdb, out);
}

void CScanner::ReadVitalData()
{
    // GetDeviceValue runs first. The 64-byte page then supplies the base resolutions, the maximum
    // width and length, and two capability bytes from fixed offsets.
    GetDeviceValue();
    CCDB cdb(kVitalData, sizeof(kVitalData));
    CMsgBuffer page(64);
    ReadArray(cdb, page);
    wBasicXResolution = page.GetWord(5);
    wBasicYResolution = page.GetWord(7);
    nMaxWidth = int(page.GetDWord(20));
    nMaxLength = int(page.GetDWord(24));
    byCapability1 = page.GetByte(29);
    byCapability2 = page.GetByte(32);
}

void CScanner::Scan(BOOL duplex, int window)
{
    const int count = duplex ? 2 : 1;
    BYTE id;
    // Windows 253, 510 and 511 go out as 254, 255 stays 255, and any other window is cut to its
    // low byte, so 300 becomes 44.
    if (window == 253 || window == 510 || window == 511)
        id = 254;
    else if (window == 255)
        id = 255;
    else
        id = BYTE(window & 0xFF);

    CCDB cdb(kScan, sizeof(kScan));
    cdb.SetByte(4, BYTE(count));
    CMsgBuffer data(count);
    // One id byte per side. With id 0 the sides are numbered instead: duplex window 0 sends 0,1
    // while window 7 sends 7,7.
    for (int i = 0; i < count; i++)
        data.SetByte(i, id == 0 ? BYTE(i) : id);
    WriteArray(cdb, data);
}

// nScanMode serves as the window argument.
void CScanner::StartScan() { Scan(bDuplex != 0, nScanMode); }

void CScanner::ReadImageData(CMsgBuffer& buf)
{
    m_bEndOfData = 0;
    // The page streams on from read to read: a block longer than the transport carries is filled by
    // consecutive reads, each as long as it may be, until one comes back short.
    const DWORD total = DWORD(buf.GetSize());
    const DWORD limit = GetMaxTransfer();
    // A limit of 0, or one not below the total, means a single read. Total 1048576 with limit
    // 65536 takes 16 reads.
    const DWORD piece = limit && limit < total ? limit : total;
    DWORD done = 0;
    do
    {
        const DWORD n = std::min(piece, total - done);
        CCDB_Read cdb;
        cdb.SetDataType(0x00);
        cdb.SetTransferLength(n);
        try
        {
            Read(cdb, buf.GetData() + done, int(n));
        }
        catch (CCmdError* e)
        {
            std::unique_ptr<CCmdError> own(e);
            // Only an error for which IsILI holds ends the page; every other error is rethrown as
            // the same pointer.
            if (!own->IsILI())
                throw own.release();
            // A residue beyond the read is bad device data: the read then delivered nothing.
            buf.SetSize(INT_PTR(done + n - std::min(own->GetInformation(), n)));
            // The buffer has already shrunk to what arrived: done 65536, n 65536 and information
            // 1000 leave 130072 bytes. This flag is what stops ReadImageToQueue.
            m_bEndOfData = 1;
            return;
        }
        done += n;
    } while (done < total);
}

CMsgBuffer* CScanner::ReadImageBlock()
{
    // The unique_ptr deletes the block if reading throws; on success ownership passes to the
    // caller.
    std::unique_ptr<CMsgBuffer> block(m_RawBlocks.Take(kImageBlockSize));
    ReadImageData(*block);
    return block.release();
}

void CScanner::ReadImageToQueue(CMessageQueue& q)
{
    // Always queues at least one block, the short final one included. An error other than end of
    // data propagates, leaving earlier blocks in the queue.
    do
        q.Put(ReadImageBlock());
    while (!m_bEndOfData);
}

void CScanner::ReadScanStatus(CMsgBuffer& buf)
{
    m_bEndOfData = 0;
    CCDB cdb(kReadScanStatus, sizeof(kReadScanStatus));
    try
    {
        ReadArray(cdb, buf);
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> own(e);
        if (!own->IsILI())
            throw own.release();
        // Clamping the residue to the buffer size keeps the new size from going negative.
        const INT_PTR residue = INT_PTR(std::min<DWORD>(own->GetInformation(), DWORD(buf.GetSize())));
        buf.SetSize(buf.GetSize() - residue);
        m_bEndOfData = 1;
    }
}

void CScanner::ReadScanStatusBlock(CByteArray& out)
{
    CCDB cdb(kReadScanStatus, sizeof(kReadScanStatus));
    SizeZeroed(out, 16);
    ReadArray(cdb, out);
}

BOOL CScanner::ReadStatusBit8B()
{
    CCDB cdb(kReadStatusBit, sizeof(kReadStatusBit));
    CMsgBuffer data(1);
    ReadArray(cdb, data);
    // Only bit 0 of the single byte is returned.
    return data.GetByte(0) & 1;
}

void CScanner::ReadDfdBlock(CByteArray& out)
{
    CCDB cdb(kReadDfdBlock, sizeof(kReadDfdBlock));
    SizeZeroed(out, 16);
    ReadArray(cdb, out);
}

BOOL CScanner::IsPaperEjected()
{
    CCDB cdb(kReadPaperEjected, sizeof(kReadPaperEjected));
    CMsgBuffer data(1);
    ReadArray(cdb, data);
    return (data.GetByte(0) & 1) ? 1 : 0;
}

void CScanner::BlinkPowerLed(BOOL on)
{
    CCDB cdb(kWritePowerLed, sizeof(kWritePowerLed));
    CMsgBuffer data(8);
    // Only byte 2 of the 8 bytes carries the state: 2 for on, 0 for off.
    data.SetByte(2, on ? 2 : 0);
    WriteArray(cdb, data);
}

void CScanner::FlushEventData()
{
    try
    {
        CCDB cdb(kReadEventData, sizeof(kReadEventData));
        CMsgBuffer data(8);
        // Reads 8-byte records until one sums to zero or 100 reads have run. Zeroing before each
        // read keeps a short read from reusing the previous record; any command error ends the
        // loop silently.
        for (int i = 0; i < kMaxEventReads; i++)
        {
            data.Fill(0);
            ReadArray(cdb, data);
            if (data.GetSum() == 0)
                break;
        }
    }
    catch (CCmdError* e)
    {
        std::unique_ptr<CCmdError> drop(e);
    }
}

void CScanner::OnScanMessage(CMessageAny* msg)
{
    if (!msg)
        return;
    switch (msg->GetCode())
    {
    case MSGCODE_OPERATOR_TEXT:
    {
        // A message with this code that is not a CMessageString is localised from an empty string.
        const CMessageString* text = dynamic_cast<const CMessageString*>(msg);
        const CString shown = LocGetString(text ? (LPCSTR)text->GetText() : "");
        if (g_scanMessageProc)
            g_scanMessageProc(shown, "");
        else
            LogPrintf("%s\n", (LPCSTR)shown);
        break;
    }
    case MSGCODE_FEED_PAPER:
        // Not the Try form, so a failed feed throws out of OnScanMessage.
        FeedPaper();
        break;
    default:
        break;
    }
}
