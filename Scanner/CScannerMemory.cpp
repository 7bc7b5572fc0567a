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
const DWORD kPiece = 1024;
const DWORD kMaxTransfer = 0xFFFFFF; // the length field has 24 bits

CCDB MemoryCdb(BYTE opcode, DWORD address, DWORD length)
{
    const BYTE tmpl[10] = {opcode, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CCDB cdb(tmpl, sizeof(tmpl));
    cdb.SetDWord(2, address);
    cdb.SetTriByte(6, length);
    return cdb;
}

void CheckLength(INT_PTR size)
{
    if (size < 0 || ULONGLONG(size) > kMaxTransfer)
        throw new CCmdError("Software error");
}

CString Progress(const CString& prefix, LPCSTR format, DWORD address, DWORD done, DWORD total)
{
    CString text;
    text.Format(LocGetFormat(format), unsigned(address), int(done), int(total));
    return prefix + text;
}
} // namespace

void CScanner::ReadBuffer(DWORD address, CMsgBuffer& buf)
{
    CheckLength(buf.GetSize());
    CCDB cdb = MemoryCdb(kReadMemory, address, DWORD(buf.GetSize()));
    Read(cdb, buf.GetData(), int(buf.GetSize()));
}

void CScanner::WriteBuffer(DWORD address, CMsgBuffer& buf)
{
    CheckLength(buf.GetSize());
    CCDB cdb = MemoryCdb(kWriteMemory, address, DWORD(buf.GetSize()));
    Write(cdb, buf.GetData(), int(buf.GetSize()));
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
    CCDB cdb = MemoryCdb(kEraseFlash, address, 0);
    ExecuteNoData(cdb);
}

void CScanner::EraseFlashBlock(CAddressData& block) { EraseFlashBlock(block.GetAddress()); }

void CScanner::WriteMemory(DWORD address, const CMsgBuffer& data)
{
    const BYTE* p = data.GetData();
    for (DWORD done = 0, left = DWORD(data.GetSize()); left > 0;)
    {
        const DWORD n = std::min(left, kPiece);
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
    for (DWORD done = 0; done < total;)
    {
        const DWORD n = std::min(total - done, kPiece);
        const DWORD address = block.GetAddress() + done;
        CCDB cdb = MemoryCdb(kWriteFlash, address, n);
        Write(cdb, p + done, int(n));
        SetStatusText(Progress(prefix, "addres 0x%x , write %d/%d[byte]", address, done, total));
        done += n;
    }
}

void CScanner::ReadFlash(CAddressData& block)
{
    const CString prefix = LocGetString("Read Flash :");
    const DWORD total = DWORD(block.GetSize());
    BYTE* p = block.GetData();
    for (DWORD done = 0; done < total;)
    {
        const DWORD n = std::min(total - done, kPiece);
        const DWORD address = block.GetAddress() + done;
        CCDB cdb = MemoryCdb(kReadFlash, address, n);
        Read(cdb, p + done, int(n));
        SetStatusText(Progress(prefix, "addres 0x%x , read %d/%d[byte]", address, done, total));
        done += n;
    }
}

void CScanner::EraseAndWriteFlash(CAddressData& block)
{
    EraseFlashBlock(block.GetAddress());
    WriteFlash(block);
}
