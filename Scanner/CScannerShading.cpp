/*
 * Moves one 16-bit shading coefficient per pixel between a CSumBuf and the device. SendShadingData
 * turns the sums into words, either taken directly or as clamped reciprocals, and writes them.
 * ReceiveShadingData reads a full line and converts it back the same way. Both build their command
 * block through ShadingCdb, and a data type other than the two constants ends in a thrown
 * CCmdError.
 */
#include <algorithm>

#include "CCDB_SendShading.h"
#include "CCmdError.h"
#include "CScanner.h"
#include "CSumBuf.h"

namespace
{
const BYTE kShadingGain = 0x90;
const BYTE kShadingReciprocal = 0x91;
const DWORD kReciprocalScale = 0x3FFFC000;

// Puts the caller's opcode at byte 0, the data type at byte 2 and the byte count as a three-byte
// field at byte 6; param and value go through the block's own setters.
CCDB_SendShading ShadingCdb(BYTE opcode, BYTE dataType, BYTE param, int value, DWORD length)
{
    CCDB_SendShading cdb;
    cdb.SetByte(0, opcode);
    cdb.SetByte(2, dataType);
    cdb.SetParam(param);
    cdb.SetScaledParam(value);
    cdb.SetTriByte(6, length);
    return cdb;
}

[[noreturn]] void ThrowDataType()
{
    throw new CCmdError(".\\Scanner\\ScannerSoftware");
}
} // namespace

// 0x90 sends the sums' low 16 bits, 0x91 their reciprocals scaled to 0x3FFFC000; both big-endian.
void CScanner::SendShadingData(const CSumBuf& sums, BYTE dataType, BYTE param, int value)
{
    if (dataType != kShadingGain && dataType != kShadingReciprocal)
        ThrowDataType();

    const int pixels = int(sums.GetSize());
    CMsgBuffer data(pixels * 2);
    if (dataType == kShadingGain)
    {
        CWordArray words;
        sums.ToWords(words);
        for (int i = 0; i < pixels; i++)
            data.SetWord(i * 2, words.GetData()[i]);
    }
    else
    {
        const UINT* cells = sums.GetData();
        for (int i = 0; i < pixels; i++)
        {
            const DWORD c = cells[i];
            // A zero cell sends 0 instead of dividing. Otherwise the quotient is capped at 0xFFC0
            // and its low six bits are cleared. For example, a cell of 65536 gives 0x3FFF, which
            // is sent as 0x3FC0.
            const DWORD v = c == 0 ? 0 : std::min<DWORD>(kReciprocalScale / c, 0xFFC0) & ~DWORD(0x3F);
            data.SetWord(i * 2, WORD(v));
        }
    }
    CCDB_SendShading cdb = ShadingCdb(0x2A, dataType, param, value, DWORD(data.GetSize()));
    WriteArray(cdb, data);
}

// Always a whole line of GetMaxPixels() coefficients, whatever size the sums had.
void CScanner::ReceiveShadingData(CSumBuf& sums, BYTE dataType, BYTE param, int value)
{
    const int pixels = std::max(GetMaxPixels(), 0);
    CMsgBuffer data(pixels * 2);
    CCDB_SendShading cdb = ShadingCdb(0x28, dataType, param, value, DWORD(data.GetSize()));
    ReadArray(cdb, data);

    if (dataType != kShadingGain && dataType != kShadingReciprocal)
        ThrowDataType();

    if (dataType == kShadingGain)
    {
        CWordArray words;
        words.SetSize(pixels);
        for (int i = 0; i < pixels; i++)
            words.GetData()[i] = data.GetWord(i * 2);
        sums.FromWords(words);
    }
    else
    {
        sums.SetSize(pixels);
        UINT* cells = sums.GetData();
        for (int i = 0; i < pixels; i++)
        {
            const DWORD v = data.GetWord(i * 2);
            // Uses the same scale, so dropped bits are not restored: 0x3FC0 reads back as 0x10100,
            // not 65536.
            cells[i] = v == 0 ? 0 : kReciprocalScale / v;
        }
    }
}
