/*
 * Implements CMsgBuffer's helpers over its byte array. They cover sums and rounded means of the
 * whole buffer, per-column means over fixed-width rows, and byte swapping inside 16-bit words.
 * They also cover a silent file dump and big-endian fields of 1 to 4 bytes, all of which go
 * through two bounds-checked helpers.
 */
#include "CMsgBuffer.h"

#include <cstring>
#include <vector>

#include "CException.h"
#include "CFile.h"

CMsgBuffer::CMsgBuffer(int size)
{
    // A negative size gives an empty buffer instead of passing a negative count to SetSize.
    SetSize(size > 0 ? size : 0);
}

CMsgBuffer::~CMsgBuffer() = default;

void CMsgBuffer::Fill(BYTE value)
{
    if (!IsEmpty())
        std::memset(GetData(), value, size_t(GetSize()));
}

void CMsgBuffer::SetData(const void* data, int size)
{
    SetSize(size > 0 ? size : 0);
    if (size > 0 && data)
        std::memcpy(GetData(), data, size_t(size));
}

DWORD CMsgBuffer::GetSum() const
{
    DWORD sum = 0;
    // The sum is accumulated in a DWORD, unlike the 64-bit sum that GetAverage keeps.
    for (BYTE b : Vector())
        sum += b;
    return sum;
}

int CMsgBuffer::GetAverage() const
{
    const ULONGLONG n = ULONGLONG(GetSize());
    if (n == 0)
        return 0;
    // A 64-bit sum, so a buffer beyond 16 MiB of bright bytes cannot wrap the mean.
    ULONGLONG sum = 0;
    for (BYTE b : Vector())
        sum += b;
    // Adding n/2 rounds to the nearest value: bytes 1 and 2 give (3+1)/2 = 2.
    return int((sum + n / 2) / n);
}

void CMsgBuffer::GetColumnAverages(CByteArray& out) const
{
    const size_t cols = size_t(out.GetSize());
    if (cols == 0)
        return;
    // The row count is an integer division. For example, 10 bytes with 4 columns give 2 rows, and
    // the last 2 bytes are not used.
    const size_t rows = size_t(GetSize()) / cols;
    if (rows == 0)
        return;
    std::vector<ULONGLONG> sums(cols, 0);
    const BYTE* p = GetData();
    for (size_t r = 0; r < rows; ++r, p += cols)
        for (size_t c = 0; c < cols; ++c)
            sums[c] += p[c];
    BYTE* o = out.GetData();
    for (size_t c = 0; c < cols; ++c)
        o[c] = BYTE((sums[c] + rows / 2) / rows);
}

void CMsgBuffer::SwapWordBytes()
{
    BYTE* p = GetData();
    // An odd trailing byte stays where it is, so 5 bytes are swapped as two words.
    const INT_PTR words = GetSize() / 2;
    for (INT_PTR i = 0; i < words; ++i, p += 2)
    {
        const BYTE t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

void CMsgBuffer::SaveToFile(LPCTSTR path) const
{
    CFile file;
    if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return;
    try
    {
        if (!IsEmpty())
            file.Write(GetData(), UINT(GetSize()));
        // Close can also throw, so it sits inside the try together with Write.
        file.Close();
    }
    catch (CException* e)
    {
        // As silent as a failed open: callers have no error path for it.
        e->Delete();
        // Abort closes the handle without throwing again after the failed write or close.
        file.Abort();
    }
}

DWORD CMsgBuffer::GetBigEndian(int offset, int width) const
{
    // Widening to INT_PTR keeps offset + width from overflowing int. For example, offset 8 with
    // width 4 needs at least 12 bytes.
    if (offset < 0 || INT_PTR(offset) + width > GetSize())
        return 0;
    const BYTE* p = GetData() + offset;
    DWORD v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

void CMsgBuffer::SetBigEndian(int offset, int width, DWORD value)
{
    if (offset < 0 || INT_PTR(offset) + width > GetSize())
        return;
    BYTE* p = GetData() + offset;
    // Fills from the last byte backwards, shifting value down 8 bits each step. Bits above the
    // width are dropped, so SetTriByte with 0x12345678 writes 34 56 78.
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        p[i] = BYTE(value & 0xFF);
}

BYTE CMsgBuffer::GetByte(int offset) const
{
    return BYTE(GetBigEndian(offset, 1));
}
WORD CMsgBuffer::GetWord(int offset) const
{
    return WORD(GetBigEndian(offset, 2));
}
DWORD CMsgBuffer::GetTriByte(int offset) const
{
    return GetBigEndian(offset, 3);
}
DWORD CMsgBuffer::GetDWord(int offset) const
{
    return GetBigEndian(offset, 4);
}
void CMsgBuffer::SetByte(int offset, BYTE value)
{
    SetBigEndian(offset, 1, value);
}
void CMsgBuffer::SetWord(int offset, WORD value)
{
    SetBigEndian(offset, 2, value);
}
void CMsgBuffer::SetTriByte(int offset, DWORD value)
{
    SetBigEndian(offset, 3, value);
}
void CMsgBuffer::SetDWord(int offset, DWORD value)
{
    SetBigEndian(offset, 4, value);
}

bool CMsgBuffer::operator==(const CMsgBuffer& other) const
{
    // Equal only when the sizes and every byte match; the message base holds no state to compare.
    return Vector() == other.Vector();
}
