/*
 * Builds the adjustment data file in three stages. Open creates the file and writes the header.
 * WriteRecord appends one record from whatever descriptor, page and side blocks are currently set.
 * Close appends the zero terminator and closes the file. The set blocks persist between records,
 * so a block that is not set again is written again. Any file exception becomes stored error text
 * and aborts the file, after which every write answers -1 without touching the disk.
 */
#include "CAdjustDataWriter.h"

#include <cstring>
#include <ctime>
#include <memory>

#include "CSumBuf.h"

namespace
{
void PutDword(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

// Advances p past what it wrote. The page goes without a length because the reader takes it as a
// fixed 40 bytes.
void PutBlock(BYTE*& p, const CByteArray& block, bool withLength)
{
    const DWORD n = DWORD(block.GetSize());
    if (withLength)
    {
        PutDword(p, n);
        p += 4;
    }
    if (n)
        std::memcpy(p, block.GetData(), n);
    p += n;
}
} // namespace

CAdjustDataWriter::CAdjustDataWriter() = default;

// A file destroyed before Close is left without its terminator, which Parse rejects.
CAdjustDataWriter::~CAdjustDataWriter() { m_File.Abort(); }

int CAdjustDataWriter::Fail(CFileException* e)
{
    // Takes ownership of the exception so it is freed on return.
    std::unique_ptr<CFileException> own(e);
    char text[512] = "";
    own->GetErrorMessage(text, sizeof text);
    m_strError = text;
    // Closing here makes IsOpen false, so later calls fail through FailNotOpen, which keeps this
    // text.
    m_File.Abort();
    return -1;
}

int CAdjustDataWriter::FailNotOpen()
{
    // An earlier failure's text is kept rather than overwritten.
    if (m_strError.IsEmpty())
        m_strError = "The adjustment data file is not open.";
    return -1;
}

int CAdjustDataWriter::Open(LPCSTR path)
{
    // Drops any file still open from an earlier run, along with its error text.
    m_File.Abort();
    m_strError.Empty();
    CFileException error;
    if (!m_File.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &error))
    {
        char text[512] = "";
        error.GetErrorMessage(text, sizeof text);
        m_strError = text;
        return -1;
    }
    return WriteHeader();
}

int CAdjustDataWriter::WriteHeader()
{
    if (!IsOpen())
        return FailNotOpen();
    BYTE header[HEADER_SIZE];
    // The 64-bit time is split into two words, low first, as Parse reassembles it.
    const ULONGLONG now = ULONGLONG(LONGLONG(std::time(nullptr)));
    PutDword(header, DWORD(now));
    PutDword(header + 4, DWORD(now >> 32));
    PutDword(header + 8, FILE_TAG);
    try
    {
        // Seeking to the start lets a later WriteHeader call rewrite the header in place.
        m_File.SeekToBegin();
        m_File.Write(header, sizeof header);
    }
    catch (CFileException* e)
    {
        return Fail(e);
    }
    return 0;
}

void CAdjustDataWriter::SetDescriptor(int mode, int bits, int dpi)
{
    // mode * bits goes in the high word and dpi in the low word: mode 3, 12 bits and 600 dpi give
    // 0x00240258.
    m_dwDescriptor = (DWORD(mode * bits) << 16) | WORD(dpi);
}

void CAdjustDataWriter::SetMainData(const CByteArray& bytes) { m_Main.Copy(bytes); }

void CAdjustDataWriter::SetSideDataA(const CByteArray& bytes, int side)
{
    if (side == 0 || side == 1)
        m_SideA[side].Copy(bytes);
}

void CAdjustDataWriter::SetSideDataB(const CByteArray& bytes, int side)
{
    if (side == 0 || side == 1)
        m_SideB[side].Copy(bytes);
}

int CAdjustDataWriter::WriteRecord()
{
    if (!IsOpen())
        return FailNotOpen();
    const CByteArray* sides[4] = {&m_SideA[0], &m_SideB[0], &m_SideA[1], &m_SideB[1]};
    // With a 40-byte page and four 3000-byte blocks, the record is 24 + 40 + 12000 = 12064 bytes.
    ULONGLONG size = RECORD_FIXED_SIZE + ULONGLONG(m_Main.GetSize());
    for (const CByteArray* b : sides)
        size += ULONGLONG(b->GetSize());
    try
    {
        const ULONGLONG start = m_File.SeekToEnd();
        // The next offset is a 32-bit field, so a record ending past that range is refused as a
        // full disk and handled by the catch below.
        if (start + size > 0xFFFFFFFFull)
            AfxThrowFileException(CFileException::diskFull, -1, m_File.GetFilePath());
        // One buffer and one write per record.
        CByteArray record;
        record.SetSize(INT_PTR(size));
        BYTE* p = record.GetData();
        PutDword(p, m_dwDescriptor);
        // The next offset is the absolute end of this record, which Parse checks against where the
        // record's bytes actually end.
        PutDword(p + 4, DWORD(start + size));
        p += 8;
        PutBlock(p, m_Main, false);
        for (const CByteArray* b : sides)
            PutBlock(p, *b, true);
        m_File.Write(record.GetData(), UINT(size));
    }
    catch (CFileException* e)
    {
        return Fail(e);
    }
    return 0;
}

int CAdjustDataWriter::Close()
{
    if (!IsOpen())
        return FailNotOpen();
    // A zero descriptor marks the end for Parse.
    BYTE terminator[4] = {0, 0, 0, 0};
    try
    {
        m_File.SeekToEnd();
        m_File.Write(terminator, sizeof terminator);
        m_File.Close();
    }
    catch (CFileException* e)
    {
        return Fail(e);
    }
    return 0;
}

// For example, 5 cells pack into 2*3 + 2 = 8 bytes.
int PackedSize12(int cells) { return cells <= 0 ? 0 : cells / 2 * 3 + (cells % 2 ? 2 : 0); }

void PackSamples12(const CSumBuf& sums, CByteArray& out)
{
    const int n = int(sums.GetSize());
    out.SetSize(PackedSize12(n));
    if (n == 0)
        return;
    const UINT* cell = sums.GetData();
    BYTE* p = out.GetData();
    int i = 0;
    for (; i + 1 < n; i += 2, p += 3)
    {
        // Only the low 16 bits of each sum are kept. a and b share the middle byte, with a's bits
        // 8 to 11 below b's low nibble.
        const WORD a = WORD(cell[i]);
        const WORD b = WORD(cell[i + 1]);
        p[0] = BYTE(a);
        p[1] = BYTE((a >> 8) | (b << 4));
        p[2] = BYTE(b >> 4);
    }
    if (i < n)
    {
        // An odd last cell is stored whole, low byte first, and UnpackSamples12 reads it back as a
        // 16-bit value.
        const WORD a = WORD(cell[i]);
        p[0] = BYTE(a);
        p[1] = BYTE(a >> 8);
    }
}
