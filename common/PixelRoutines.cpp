/*
 * Implements the byte-row and 1-bit-row routines of the header on top of five read-only lookup
 * tables, which BuildTable fills from lambdas. Single pixels go through GetBit and PutBit. Runs go
 * through PixelRun, which masks the partial end bytes with g_abTrailMask and g_abLeadMask and
 * fills the whole bytes between them with memset. Shifts move whole bytes with memmove, then carry
 * the remaining 1 to 7 bits across bytes with ShiftBytesLeft or ShiftBytesRight.
 */
#include "PixelRoutines.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "WinFile.h"

namespace
{
// Entry i is f(i) cut to a byte.
template <size_t N, typename F> constexpr std::array<BYTE, N> BuildTable(F f)
{
    std::array<BYTE, N> a{};
    for (size_t i = 0; i < N; ++i)
        a[i] = BYTE(f(unsigned(i)));
    return a;
}
} // namespace

// Bit b of the index becomes bit 7 - b, so 0x06 gives 0x60.
const std::array<BYTE, 256> g_abBitReverse = BuildTable<256>(
    [](unsigned v)
    {
        unsigned r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1u << b))
                r |= 0x80u >> b;
        return r;
    });
const std::array<BYTE, 8> g_abPixelMask = BuildTable<8>([](unsigned i) { return 0x80u >> i; });
// For n = 3, 0xFF00 >> 3 is 0x1FE0, which masks to 0xE0. n runs from 0 to 8, hence nine entries.
const std::array<BYTE, 9> g_abLeadMask = BuildTable<9>([](unsigned n) { return (0xFF00u >> n) & 0xFFu; });
const std::array<BYTE, 8> g_abTrailMask = BuildTable<8>([](unsigned n) { return 0xFFu >> n; });
// Each step clears the lowest set bit, so 0xB0 takes three steps and counts 3.
const std::array<BYTE, 256> g_abBitCount = BuildTable<256>(
    [](unsigned v)
    {
        unsigned c = 0;
        for (; v; v &= v - 1)
            ++c;
        return c;
    });

namespace
{
// Pixel x is bit 0x80 >> (x & 7) of byte x >> 3.
inline bool GetBit(const BYTE* pRow, size_t x)
{
    return (pRow[x >> 3] & g_abPixelMask[x & 7]) != 0;
}

inline void PutBit(BYTE* pRow, size_t x, bool bSet)
{
    if (bSet)
        pRow[x >> 3] |= g_abPixelMask[x & 7];
    else
        pRow[x >> 3] &= BYTE(~g_abPixelMask[x & 7]);
}

inline void ApplyMask(BYTE* p, BYTE m, bool bSet)
{
    *p = bSet ? BYTE(*p | m) : BYTE(*p & ~m);
}

// end counts pixels from the start of the first touched byte. Example x = 5, n = 14: first is 5
// and end is 19. Byte 0 gets 0x07 (pixels 5 to 7), end becomes 11, one whole byte is filled, and
// byte 2 gets 0xE0 for the last 3 pixels.
void PixelRun(BYTE* pRow, size_t x, size_t n, bool bSet)
{
    if (!pRow || !n)
        return;
    BYTE* p = pRow + (x >> 3);
    size_t first = x & 7;
    size_t end = first + n; // in pixels from the start of *p
    // Inside one byte the two masks overlap: x = 2, n = 3 gives 0x3F & 0xF8 = 0x38.
    if (end <= 8)
    {
        ApplyMask(p, BYTE(g_abTrailMask[first] & g_abLeadMask[end]), bSet);
        return;
    }
    ApplyMask(p++, g_abTrailMask[first], bSet);
    end -= 8;
    std::memset(p, bSet ? 0xFF : 0x00, end >> 3);
    p += end >> 3;
    if (end & 7)
        ApplyMask(p, g_abLeadMask[end & 7], bSet);
}

void PixelColumn(BYTE* pData, size_t nStride, size_t nRows, size_t x, bool bSet)
{
    if (!pData)
        return;
    for (size_t r = 0; r < nRows; ++r)
        PutBit(pData + r * nStride, x, bSet);
}

template <typename Op> void Combine(BYTE* pDst, const BYTE* pSrc, size_t n, Op op)
{
    if (!pDst || !pSrc)
        return;
    for (size_t i = 0; i < n; ++i)
        pDst[i] = op(pDst[i], pSrc[i]);
}

// Walks backward so each byte reads its left neighbour before that neighbour is shifted. nBits
// must be 1 to 7 and n at least 1; the callers check both.
void ShiftBytesRight(BYTE* pRow, size_t n, size_t nBits)
{
    for (size_t i = n - 1; i > 0; --i)
        pRow[i] = BYTE((pRow[i] >> nBits) | (pRow[i - 1] << (8 - nBits)));
    pRow[0] = BYTE(pRow[0] >> nBits);
}

void ShiftBytesLeft(BYTE* pRow, size_t n, size_t nBits)
{
    for (size_t i = 0; i + 1 < n; ++i)
        pRow[i] = BYTE((pRow[i] << nBits) | (pRow[i + 1] >> (8 - nBits)));
    pRow[n - 1] = BYTE(pRow[n - 1] << nBits);
}
} // namespace

void PxCopy(void* pDst, const void* pSrc, size_t n)
{
    if (pDst && pSrc && n)
        std::memmove(pDst, pSrc, n);
}

void PxMoveWithin(BYTE* pBuf, size_t nTo, size_t nFrom, size_t n)
{
    if (pBuf && n)
        std::memmove(pBuf + nTo, pBuf + nFrom, n);
}

// CharNextA steps whole characters, so only character starts are compared. A ch of 0 gives NULL
// rather than the terminator.
const char* PxFindChar(const char* psz, char ch)
{
    if (!psz || !ch)
        return nullptr;
    for (const char* p = psz; *p; p = CharNextA(p))
        if (*p == ch)
            return p;
    return nullptr;
}

const char* PxFindLastChar(const char* psz, char ch)
{
    const char* pLast = nullptr;
    if (!psz || !ch)
        return nullptr;
    // A forward walk meets the same character starts as stepping back from the end would.
    for (const char* p = psz; *p; p = CharNextA(p))
        if (*p == ch)
            pLast = p;
    return pLast;
}

int PxHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

BOOL PxCopyText(char* pszDst, size_t nDstSize, const char* pszSrc)
{
    if (!pszDst || !nDstSize)
        return FALSE;
    pszDst[0] = '\0';
    return PxAppendText(pszDst, nDstSize, pszSrc);
}

// Example: a size of 8 holding "abc", with pszSrc "hello". room is 4, the result is "abchell", and
// FALSE comes back since 4 < 5. A destination with no NUL within its size is terminated at its
// last byte.
BOOL PxAppendText(char* pszDst, size_t nDstSize, const char* pszSrc)
{
    if (!pszDst || !nDstSize || !pszSrc)
        return FALSE;
    size_t used = strnlen(pszDst, nDstSize);
    if (used == nDstSize) // no terminator inside the buffer
    {
        pszDst[nDstSize - 1] = '\0';
        return FALSE;
    }
    size_t len = std::strlen(pszSrc);
    size_t room = nDstSize - 1 - used;
    size_t n = len < room ? len : room;
    std::memcpy(pszDst + used, pszSrc, n);
    pszDst[used + n] = '\0';
    return n == len;
}

void PxReverseBytes(BYTE* pBuf, size_t n)
{
    if (!pBuf || n < 2)
        return;
    for (size_t i = 0, j = n - 1; i < j; ++i, --j)
        std::swap(pBuf[i], pBuf[j]);
}

// With n = 10, groups 0 and 2 swap, while group 1 and the tenth byte stay.
void PxReverseTriplets(BYTE* pBuf, size_t n)
{
    if (!pBuf)
        return;
    size_t groups = n / 3;
    if (groups < 2)
        return;
    for (size_t i = 0, j = groups - 1; i < j; ++i, --j)
        for (size_t k = 0; k < 3; ++k)
            std::swap(pBuf[3 * i + k], pBuf[3 * j + k]);
}

void PxReverseChunks(BYTE* pBuf, size_t n, size_t nChunk)
{
    if (!pBuf || !nChunk)
        return;
    // With n = 10 and nChunk = 4, bytes 0 to 3 and 4 to 7 are reversed, and bytes 8 and 9 stay.
    for (size_t off = 0; off + nChunk <= n; off += nChunk)
        PxReverseBytes(pBuf + off, nChunk);
}

void PxMirrorBitRow(BYTE* pRow, size_t n)
{
    if (!pRow)
        return;
    // Reversing the byte order and then each byte's bits takes pixel i of the n * 8 pixels to
    // pixel n * 8 - 1 - i.
    PxReverseBytes(pRow, n);
    for (size_t i = 0; i < n; ++i)
        pRow[i] = g_abBitReverse[pRow[i]];
}

void PxMirrorBitRows(BYTE* pData, size_t nRowBytes, size_t nStride, size_t nRows)
{
    if (!pData)
        return;
    for (size_t r = 0; r < nRows; ++r)
        PxMirrorBitRow(pData + r * nStride, nRowBytes);
}

void PxSwapWords(BYTE* pBuf, size_t n)
{
    if (!pBuf)
        return;
    for (size_t i = 0; i + 1 < n; i += 2)
        std::swap(pBuf[i], pBuf[i + 1]);
}

void PxInvert(BYTE* pBuf, size_t n)
{
    PxInvertCopy(pBuf, pBuf, n);
}

void PxInvertCopy(BYTE* pDst, const BYTE* pSrc, size_t n)
{
    if (!pDst || !pSrc)
        return;
    // Works eight bytes at a time through a 64-bit value. memcpy keeps unaligned buffers legal,
    // and each block is read before it is written, so PxInvert can pass one buffer as both ends.
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t v;
        std::memcpy(&v, pSrc + i, 8);
        v = ~v;
        std::memcpy(pDst + i, &v, 8);
    }
    for (; i < n; ++i)
        pDst[i] = BYTE(~pSrc[i]);
}

void PxShiftBitRowsLeft(BYTE* pData, size_t nRowBytes, size_t nStride, size_t nRows, size_t nPixels)
{
    size_t whole = nPixels >> 3, bits = nPixels & 7;
    if (!pData || !nPixels || whole >= nRowBytes)
        return;
    for (size_t r = 0; r < nRows; ++r)
    {
        BYTE* pRow = pData + r * nStride;
        if (whole)
            std::memmove(pRow, pRow + whole, nRowBytes - whole);
        if (bits)
            ShiftBytesLeft(pRow, nRowBytes, bits);
    }
}

void PxShiftRow(BYTE* pRow, size_t n, int nPixels)
{
    if (!pRow || !n || !nPixels)
        return;
    // Negating through int64_t keeps INT_MIN from overflowing. Example n = 2, nPixels 10: whole is
    // 1 and bits is 2. Byte 0 moves to byte 1, byte 0 is cleared, and the 2-bit shift then takes
    // pixel 0 to pixel 10.
    size_t dist = nPixels < 0 ? size_t(-int64_t(nPixels)) : size_t(nPixels);
    if (dist >= n * 8)
    {
        std::memset(pRow, 0, n);
        return;
    }
    size_t whole = dist >> 3, bits = dist & 7;
    if (nPixels > 0)
    {
        if (whole)
        {
            std::memmove(pRow + whole, pRow, n - whole);
            std::memset(pRow, 0, whole);
        }
        if (bits)
            ShiftBytesRight(pRow, n, bits);
    }
    else
    {
        if (whole)
        {
            std::memmove(pRow, pRow + whole, n - whole);
            std::memset(pRow + n - whole, 0, whole);
        }
        if (bits)
            ShiftBytesLeft(pRow, n, bits);
    }
}

void PxMoveRows(BYTE* pData, size_t nStride, size_t nRows, size_t nRowBytes, size_t nOffset)
{
    if (!pData || !nOffset || nOffset >= nRowBytes)
        return;
    for (size_t r = 0; r < nRows; ++r)
        std::memmove(pData + r * nStride, pData + r * nStride + nOffset, nRowBytes - nOffset);
}

void PxSetPixelColumn(BYTE* pData, size_t nStride, size_t nRows, size_t x)
{
    PixelColumn(pData, nStride, nRows, x, true);
}

void PxClearPixelColumn(BYTE* pData, size_t nStride, size_t nRows, size_t x)
{
    PixelColumn(pData, nStride, nRows, x, false);
}

void PxSetPixelRun(BYTE* pRow, size_t x, size_t n)
{
    PixelRun(pRow, x, n, true);
}

void PxClearPixelRun(BYTE* pRow, size_t x, size_t n)
{
    PixelRun(pRow, x, n, false);
}

void PxCopyPixels(BYTE* pDst, size_t xDst, const BYTE* pSrc, size_t xSrc, size_t n)
{
    if (!pDst || !pSrc)
        return;
    for (size_t i = 0; i < n; ++i)
        PutBit(pDst, xDst + i, GetBit(pSrc, xSrc + i));
}

void PxCopyPixels(BYTE* pDst, size_t xDst, const BYTE* pSrc, size_t n)
{
    PxCopyPixels(pDst, xDst, pSrc, 0, n);
}

void PxAnd(BYTE* pDst, const BYTE* pSrc, size_t n)
{
    Combine(pDst, pSrc, n, [](BYTE a, BYTE b) { return BYTE(a & b); });
}

void PxOr(BYTE* pDst, const BYTE* pSrc, size_t n)
{
    Combine(pDst, pSrc, n, [](BYTE a, BYTE b) { return BYTE(a | b); });
}

void PxXor(BYTE* pDst, const BYTE* pSrc, size_t n)
{
    Combine(pDst, pSrc, n, [](BYTE a, BYTE b) { return BYTE(a ^ b); });
}

void PxClearUnderMask(BYTE* pRow8, const BYTE* pMask, size_t n)
{
    if (!pRow8 || !pMask)
        return;
    // Mask pixel i governs byte i of the 8-bit row.
    for (size_t i = 0; i < n; ++i)
        if (GetBit(pMask, i))
            pRow8[i] = 0;
}

size_t PxCountPixels(const BYTE* pRow, size_t n)
{
    if (!pRow)
        return 0;
    // With n = 11, byte 0 counts whole, and byte 1 counts under g_abLeadMask[3] = 0xE0, which
    // keeps only its first 3 pixels.
    size_t count = 0, whole = n >> 3;
    for (size_t i = 0; i < whole; ++i)
        count += g_abBitCount[pRow[i]];
    if (n & 7)
        count += g_abBitCount[pRow[whole] & g_abLeadMask[n & 7]];
    return count;
}
