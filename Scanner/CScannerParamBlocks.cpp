/*
 * Exchanges fixed-size parameter blocks and network memory with the unit through prebuilt 10-byte
 * commands, adjusting only the fields that vary. Read methods zero the whole buffer at its full
 * size before the command, so bytes the unit does not send stay 0. Write methods pad the caller's
 * block or refuse a wrong length first. Version entries are read one index at a time until an
 * empty or failing one. A board part number comes from the inquiry text, and a default wireless
 * key is built from an SSID's trailing digits and a key piece file. A command file is parsed and
 * its command and data go out in one write.
 */
#include <cstdlib>
#include <cstring>

#include "CCmdError.h"
#include "CScanner.h"
#include "DebugLog.h"
#include "FieldText.h"
#include "ProgramUtil.h"
#include "WinTestHooks.h"
#include "WirelessKeyPiece.h"
#include "../platform/sti/StiCdb.h"

namespace
{
const BYTE kReadDeviceParams[10] = {0x28, 0x00, 0xB1, 0x00, 0x00, 0x80, 0x00, 0x08, 0x00, 0x00};
const BYTE kWriteDeviceParams[10] = {0x2A, 0x00, 0xB1, 0x00, 0x00, 0x80, 0x00, 0x08, 0x00, 0x00};
const BYTE kReadWirelessParams[10] = {0x28, 0x00, 0xB1, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00};
const BYTE kReadNetworkMemory[10] = {0x28, 0x00, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00};
const BYTE kWriteNetworkMemory[10] = {0x2A, 0x00, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00};
const BYTE kVendor[10] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Network memory is kNetworkChunks x kNetworkChunk = 32768 bytes, moved one chunk per command.
const int kDeviceBlockSize = 2048;
const int kWirelessBlockSize = 8192;
const int kNetworkChunk = 8192;
const int kNetworkChunks = 4;

// Goes at command offset 4. For example, chunk 2 of the upper half gives 0x802.
WORD NetworkQualifier(int chunk, BOOL upper) { return WORD(chunk + (upper ? 0x800 : 0)); }

BOOL AllZero(const BYTE* p, int size)
{
    for (int i = 0; i < size; i++)
        if (p[i])
            return FALSE;
    return TRUE;
}

// An empty string counts as digits, so callers check the length themselves.
BOOL IsDigits(const CString& text)
{
    for (int i = 0; i < text.GetLength(); i++)
        if (text[i] < '0' || text[i] > '9')
            return FALSE;
    return TRUE;
}

} // namespace

// ---- parameter blocks and network memory

void CScanner::ReadDeviceParams(CByteArray& out)
{
    CCDB cdb(kReadDeviceParams, sizeof(kReadDeviceParams));
    out.SetSize(kDeviceBlockSize);
    std::memset(out.GetData(), 0, kDeviceBlockSize);
    ReadArray(cdb, out);
}

void CScanner::WriteDeviceParams(CByteArray& block)
{
    // A shorter block is zero-padded to 2048 bytes and a longer one cut to 2048, in the caller's
    // array.
    const INT_PTR old = block.GetSize();
    block.SetSize(kDeviceBlockSize);
    if (old < kDeviceBlockSize)
        std::memset(block.GetData() + old, 0, size_t(kDeviceBlockSize - old));
    CCDB cdb(kWriteDeviceParams, sizeof(kWriteDeviceParams));
    WriteArray(cdb, block);
}

void CScanner::ReadWirelessParams(CByteArray& out)
{
    CCDB cdb(kReadWirelessParams, sizeof(kReadWirelessParams));
    out.SetSize(kWirelessBlockSize);
    std::memset(out.GetData(), 0, kWirelessBlockSize);
    ReadArray(cdb, out);
}

void CScanner::ReadNetworkMemory(CByteArray& out, BOOL upper)
{
    out.SetSize(kNetworkChunk * kNetworkChunks);
    std::memset(out.GetData(), 0, size_t(out.GetSize()));
    for (int k = 0; k < kNetworkChunks; k++)
    {
        CCDB cdb(kReadNetworkMemory, sizeof(kReadNetworkMemory));
        cdb.SetWord(4, NetworkQualifier(k, upper));
        Read(cdb, out.GetData() + kNetworkChunk * k, kNetworkChunk);
    }
}

void CScanner::WriteNetworkMemory(const CByteArray& data, BOOL upper)
{
    // A shorter array would send bytes from past its end, a padded one zeros over the unit's.
    if (data.GetSize() != kNetworkChunk * kNetworkChunks)
        throw new CCmdError("Software error");
    for (int k = 0; k < kNetworkChunks; k++)
    {
        CCDB cdb(kWriteNetworkMemory, sizeof(kWriteNetworkMemory));
        cdb.SetWord(4, NetworkQualifier(k, upper));
        Write(cdb, data.GetData() + kNetworkChunk * k, kNetworkChunk);
    }
}

// ---- versions and part numbers

namespace
{
// One entry of a version list: name then version text. FALSE at the end of the list (all zero) or
// on a command error, which is deleted.
template <size_t N>
BOOL ReadVersionEntry(CScanner& scanner, CCDB& cdb, BYTE (&data)[N], int nameLength, CString& name,
                      CString& version)
{
    std::memset(data, 0, N);
    try
    {
        // The transfer length at offset 6 is the buffer size N.
        cdb.SetTriByte(6, N);
        scanner.Read(cdb, data, int(N));
    }
    catch (CCmdError* e)
    {
        // Any command error ends the list, and the error is freed here.
        delete e;
        return FALSE;
    }
    if (AllZero(data, int(N)))
        return FALSE;
    // The name is the first nameLength bytes and the version is the rest: 16 + 8 for devices, 32 +
    // 32 for modules.
    name = FieldText(data, nameLength);
    version = FieldText(data + nameLength, int(N) - nameLength);
    return TRUE;
}
} // namespace

BOOL CScanner::ReadDeviceVersion(int index, CString& name, CString& version)
{
    BYTE data[24];
    CCDB cdb(kVendor, sizeof(kVendor));
    cdb.SetByte(2, 0xCF);
    // The index goes at offset 4 as a WORD.
    cdb.SetWord(4, WORD(index));
    return ReadVersionEntry(*this, cdb, data, 16, name, version);
}

BOOL CScanner::ReadModuleVersion(int index, CString& name, CString& version)
{
    BYTE data[64];
    CCDB cdb(kVendor, sizeof(kVendor));
    cdb.SetByte(2, 0xA0);
    cdb.SetByte(4, BYTE(index));
    cdb.SetByte(5, 5);
    return ReadVersionEntry(*this, cdb, data, 32, name, version);
}

CString CScanner::GetBoardPartNumber(LPCSTR board)
{
    // "MAIN" always gets a fixed number without asking the unit.
    if (board && std::strcmp(board, "MAIN") == 0)
        return CString("QR9-????");
    const CString& inquiry = GetInquiryText();
    // The inquiry text must reach past character 23, so the 16-character model at offset 8 is
    // complete. An unmatched model gets the placeholder below.
    if (inquiry.GetLength() <= 23)
        return CString();
    CString model = inquiry.Mid(8, 16);
    model.Trim(' ');
    static const struct
    {
        const char* model;
        const char* part;
    } kParts[] = {{"SX-7840M", "QB7-2031"}, {"SX-7340M", "QB7-2030"}, {"SX-H365", "QB7-2044"},
                  {"SX-H390", "QB7-2057"},  {"SX-H380", "QB7-2068"}};
    for (const auto& p : kParts)
        if (model == p.model)
            return CString(p.part);
    return CString("QB7-????");
}

// ---- the default wireless key

CString CScanner::GetWirelessKeyPieceFile()
{
    // A non-empty test hook names the file. Otherwise the module path gets the extension "wkey",
    // and an empty module path gives an empty name.
    const char* named = SxhTestHookValue("SXH_WIRELESS_KEY_PIECE");
    if (named && *named)
        return CString(named);
    const CString module = GetModulePath();
    return module.IsEmpty() ? module : ReplacePathExtension(module, "wkey");
}

BOOL CScanner::IsWirelessKeyPieceInstalled()
{
    // Installed means the piece read from the file is non-empty.
    return !ReadWirelessKeyPiece(GetWirelessKeyPieceFile()).IsEmpty();
}

BOOL CScanner::MakeWirelessKey(CString ssid, CString* key)
{
    // Needs at least six characters, the last six all digits.
    if (ssid.GetLength() <= 5)
        return FALSE;
    const CString digits = ssid.Right(6);
    if (digits.GetLength() != 6 || !IsDigits(digits))
        return FALSE;
    CString sum = ReadWirelessKeyPiece(GetWirelessKeyPieceFile());
    if (sum.IsEmpty())
        return FALSE;
    // The six trailing digits are added to the piece as decimal strings. key receives the sum only
    // when TRUE is returned.
    AddDecimalStrings(sum, digits);
    if (key)
        *key = sum;
    return TRUE;
}

// ---- command files

BOOL CScanner::SendCommandScript(LPCSTR path, COMMAND_LINE_FILTER filter, void* context, int* pRefusedLine)
{
    if (pRefusedLine)
        *pRefusedLine = 0;
    CStdioFile file(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
    CCommandScript script;
    // The Still Image block holds 10 bytes; a longer command would go out cut short.
    const BOOL complete = script.Read(file, filter, context, IsStillImage() ? STICDB_MAX_CDB : 16);
    file.Close();
    if (!complete)
    {
        // The data lines carry keys: only the file and the line are logged.
        LogPrintf("Command file %s refused at line %d (reason %d)\n", path, script.GetLine(), script.GetError());
        if (pRefusedLine)
            *pRefusedLine = script.GetLine();
        return FALSE;
    }
    // The parsed command and its data go out in one Write.
    CCDB cdb(script.GetCdb().GetData(), int(script.GetCdb().GetSize()));
    Write(cdb, script.GetData().GetData(), int(script.GetData().GetSize()));
    return TRUE;
}
