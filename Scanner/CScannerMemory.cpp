// The memory and flash commands of the scanner object.
#include <algorithm>

#include "CAddressData.h"
#include "CCmdError.h"
#include "CScanner.h"
#include "LocText.h"

namespace
{
const BYTE kReadMemory = 0x3B;
const BYTE kWriteMemory = 0x3C;
const BYTE kEraseFlash = 0x2C;
const BYTE kWriteFlash = 0x2D;
const BYTE kReadFlash = 0x2E;
// Flash commands move at most this many bytes each, or fewer under a transport limit.
const DWORD kPiece = 1024;
const DWORD kMaxTransfer = 0xFFFFFF; // the length field has 24 bits

// The address goes at offset 2 as a DWORD and the length at offset 6 in three bytes, which is
// where kMaxTransfer comes from.
CCDB MemoryCdb(BYTE opcode, DWORD address, DWORD length)
{
    const BYTE tmpl[10] = {opcode, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CCDB cdb(tmpl, sizeof(tmpl));
    cdb.SetDWord(2, address);
    cdb.SetTriByte(6, length);
    return cdb;
}

// Checked before the size is cast to DWORD, so a negative or too-long buffer cannot be sent
// truncated.
void CheckLength(INT_PTR size)
{
    if (size < 0 || ULONGLONG(size) > kMaxTransfer)
        throw new CCmdError("Software error");
}

// The length of each command of a transfer that goes in pieces of at most `most` bytes, none longer
// than the transport's limit.
DWORD PieceLength(DWORD most, DWORD limit)
{
    // A limit of 0 means none. For example, most 1024 with limit 512 gives 512, and with limit
    // 4096 gives 1024.
    return limit && limit < most ? limit : most;
}

// One memory command per piece at consecutive addresses, so that none is longer than the transport
// carries; without a limit the one command of the whole buffer. A buffer of 0 bytes still sends one.
template <class Send> void InPieces(DWORD address, DWORD total, DWORD limit, Send send)
{
    const DWORD piece = PieceLength(total, limit);
    DWORD done = 0;
    do
    {
        // The last piece is the remainder. For example, 2500 bytes under a limit of 1024 go as
        // 1024, 1024 and 452.
        const DWORD n = std::min(total - done, piece);
        send(address + done, done, n);
        done += n;
    } while (done < total);
}

CString Progress(const CString& prefix, LPCSTR format, DWORD address, DWORD done, DWORD total)
{
    CString text;
    // The address is formatted as unsigned, while done and total are formatted as int.
    text.Format(LocGetFormat(format), unsigned(address), int(done), int(total));
    return prefix + text;
}
} // namespace

void CScanner::ReadBuffer(DWORD address, CMsgBuffer& buf)
{
    CheckLength(buf.GetSize());
    BYTE* p = buf.GetData();
    InPieces(address, DWORD(buf.GetSize()), GetMaxTransfer(),
             [&](DWORD at, DWORD offset, DWORD n)
             {
                 CCDB cdb = MemoryCdb(kReadMemory, at, n);
                 Read(cdb, p + offset, int(n));
             });
}

void CScanner::WriteBuffer(DWORD address, CMsgBuffer& buf)
{
    CheckLength(buf.GetSize());
    const BYTE* p = buf.GetData();
    InPieces(address, DWORD(buf.GetSize()), GetMaxTransfer(),
             [&](DWORD at, DWORD offset, DWORD n)
             {
                 CCDB cdb = MemoryCdb(kWriteMemory, at, n);
                 Write(cdb, p + offset, int(n));
             });
}

BYTE CScanner::ReadBufferByte(DWORD address)
{
    CMsgBuffer buf(1);
    ReadBuffer(address, buf);
    return buf.GetByte(0);
}

WORD CScanner::ReadBufferWord(DWORD address)
{
    CMsgBuffer buf(2);
    ReadBuffer(address, buf);
    return buf.GetWord(0);
}

DWORD CScanner::ReadBufferDword(DWORD address)
{
    CMsgBuffer buf(4);
    ReadBuffer(address, buf);
    return buf.GetDWord(0);
}

void CScanner::WriteBufferByte(DWORD address, BYTE value)
{
    CMsgBuffer buf(1);
    buf.SetByte(0, value);
    WriteBuffer(address, buf);
}

void CScanner::WriteBufferWord(DWORD address, WORD value)
{
    CMsgBuffer buf(2);
    buf.SetWord(0, value);
    WriteBuffer(address, buf);
}

void CScanner::WriteBufferDword(DWORD address, DWORD value)
{
    CMsgBuffer buf(4);
    buf.SetDWord(0, value);
    WriteBuffer(address, buf);
}

void CScanner::EraseFlashBlock(DWORD address)
{
    // The erase carries length 0 and no data.
    CCDB cdb = MemoryCdb(kEraseFlash, address, 0);
    ExecuteNoData(cdb);
}

void CScanner::EraseFlashBlock(CAddressData& block) { EraseFlashBlock(block.GetAddress()); }

// Sends the flash write command in kPiece pieces without progress text. Empty data sends nothing,
// unlike WriteBuffer.
void CScanner::WriteMemory(DWORD address, const CMsgBuffer& data)
{
    const BYTE* p = data.GetData();
    const DWORD piece = PieceLength(kPiece, GetMaxTransfer());
    for (DWORD done = 0, left = DWORD(data.GetSize()); left > 0;)
    {
        const DWORD n = std::min(left, piece);
        CCDB cdb = MemoryCdb(kWriteFlash, address + done, n);
        Write(cdb, p + done, int(n));
        done += n;
        left -= n;
    }
}

void CScanner::WriteFlash(CAddressData& block)
{
    const CString prefix = LocGetString("Write Flash :");
    const DWORD total = DWORD(block.GetSize());
    const BYTE* p = block.GetData();
    const DWORD piece = PieceLength(kPiece, GetMaxTransfer());
    for (DWORD done = 0; done < total;)
    {
        const DWORD n = std::min(total - done, piece);
        const DWORD address = block.GetAddress() + done;
        CCDB cdb = MemoryCdb(kWriteFlash, address, n);
        Write(cdb, p + done, int(n));
        // Reports the bytes done before this piece, so 2500 bytes report 0, 1024 and 2048.
        SetStatusText(Progress(prefix, "addres 0x%x , write %d/%d[byte]", address, done, total));
        done += n;
    }
}

void CScanner::ReadFlash(CAddressData& block)
{
    const CString prefix = LocGetString("Read Flash :");
    const DWORD total = DWORD(block.GetSize());
    BYTE* p = block.GetData();
    const DWORD piece = PieceLength(kPiece, GetMaxTransfer());
    for (DWORD done = 0; done < total;)
    {
        const DWORD n = std::min(total - done, piece);
        const DWORD address = block.GetAddress() + done;
        CCDB cdb = MemoryCdb(kReadFlash, address, n);
        Read(cdb, p + done, int(n));
        SetStatusText(Progress(prefix, "addres 0x%x , read %d/%d[byte]", address, done, total));
        done += n;
    }
}

void CScanner::EraseAndWriteFlash(CAddressData& block)
{
    // Erases the block at the data's start address, then writes the data.
    EraseFlashBlock(block.GetAddress());
    WriteFlash(block);
}
