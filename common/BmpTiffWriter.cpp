/*
 * Writes scan images to BMP and TIFF files in one pass. Each writer checks its arguments and that
 * the file fits 32-bit sizes, builds the whole header in a zeroed buffer, then copies rows into a
 * CRowBatch and writes one batch at a time. COutFile holds the FILE: an early return destroys it
 * while the file is still open, which closes and removes the partial file, and only a successful
 * Finish keeps it. Row padding and bytes past a short stride stay 0, because each batch is zeroed
 * once and only the same leading bytes of each row are ever rewritten.
 */
#include "BmpTiffWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "PixelRoutines.h"

// Put16 and Put32 spell out bytes, but 16-bit TIFF rows are copied straight from the WORD samples.
static_assert(std::endian::native == std::endian::little,
              "the files are little-endian, as the samples in memory");

namespace
{
// Rows go out in batches of about this many bytes: one write per batch, not per row.
constexpr size_t kBatchBytes = size_t(1) << 20;

// Low byte first; bits above 16 are dropped, so 0x12345 gives 45 23.
void Put16(BYTE* p, DWORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

void Put32(BYTE* p, DWORD v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// A batch of padded rows, zeroed once, so the pad bytes of every row are 0.
class CRowBatch
{
public:
    BOOL Init(size_t nRowBytes, size_t nRows)
    {
        m_nRowBytes = nRowBytes;
        // As many rows as fit in kBatchBytes, no more than the image has and at least one:
        // 4000-byte rows give up to 262.
        m_nRowsPerBatch = std::max<size_t>(1, std::min(nRows, kBatchBytes / nRowBytes));
        m_p.reset(new (std::nothrow) BYTE[m_nRowsPerBatch * nRowBytes]());
        return m_p != nullptr;
    }
    BYTE* Row(size_t i) { return m_p.get() + i * m_nRowBytes; }
    size_t RowsPerBatch() const { return m_nRowsPerBatch; }
    BOOL Write(FILE* f, size_t nRows) { return std::fwrite(m_p.get(), m_nRowBytes, nRows, f) == nRows; }

private:
    std::unique_ptr<BYTE[]> m_p;
    size_t m_nRowBytes = 0;
    size_t m_nRowsPerBatch = 0;
};

// Owns the open file: a write that did not finish removes what it created, so no truncated file that
// declares the full image is left behind. Only a regular file is removed (never a device such as /dev/full).
class COutFile
{
public:
    explicit COutFile(LPCSTR pszPath) : m_pszPath(pszPath), m_f(std::fopen(pszPath, "wb")) {}
    ~COutFile()
    {
        if (m_f)
        {
            std::fclose(m_f);
            Discard();
        }
    }
    FILE* Get() const { return m_f; }
    BOOL Write(const void* p, size_t n) { return std::fwrite(p, 1, n, m_f) == n; }
    // Closes the file; the result says whether everything reached it.
    BOOL Finish()
    {
        int rc = std::fclose(m_f);
        m_f = nullptr;
        // A failing fclose can mean buffered rows never arrived, so the file is removed then too.
        if (rc != 0)
            Discard();
        return rc == 0;
    }

private:
    void Discard()
    {
        std::error_code ec;
        if (std::filesystem::is_regular_file(m_pszPath, ec))
            std::filesystem::remove(m_pszPath, ec);
    }
    LPCSTR m_pszPath;
    FILE* m_f;
};

constexpr uint64_t kMaxFileSize = 0xFFFFFFFFu; // both formats hold sizes and offsets in 32 bits
} // namespace

int SaveBmpFile(LPCSTR pszPath, const BYTE* pData, int nWidth, int nHeight, int nDpi, int nBits, int nStride)
{
    if (!pszPath || !pData || nWidth <= 0 || nHeight <= 0 || nStride <= 0 ||
        (nBits != 1 && nBits != 8 && nBits != 24))
        return -1;
    // Width 10 gives 2 bytes at 1 bit (8 pixels a byte, rounded up) and 30 bytes at 24 bits.
    const uint64_t srcRow = nBits == 1 ? (uint64_t(nWidth) + 7) / 8 : uint64_t(nWidth) * (nBits / 8);
    // Padded to a multiple of 4: 30 becomes 32.
    const uint64_t rowBytes = (srcRow + 3) & ~uint64_t(3);
    const DWORD palEntries = nBits == 1 ? 2 : nBits == 8 ? 256 : 0;
    // Headers of 14 and 40 bytes plus 4 per palette entry: 62, 1078 or 54.
    const DWORD offBits = 54 + palEntries * 4;
    const uint64_t fileSize = offBits + uint64_t(nHeight) * rowBytes;
    if (fileSize > kMaxFileSize)
        return -1;
    const size_t copy = size_t(std::min<uint64_t>(srcRow, uint64_t(nStride)));

    CRowBatch batch;
    if (!batch.Init(size_t(rowBytes), size_t(nHeight)))
        return -1;

    BYTE head[54 + 1024] = {};
    head[0] = 'B';
    head[1] = 'M';
    Put32(head + 2, DWORD(fileSize));
    Put32(head + 10, offBits);
    Put32(head + 14, 40);
    Put32(head + 18, DWORD(nWidth));
    Put32(head + 22, DWORD(nHeight));
    Put16(head + 26, 1);
    Put16(head + 28, DWORD(nBits));
    // Pixels per metre: 300 dpi times 10000/254 gives 11811.
    const DWORD ppm = DWORD(int64_t(nDpi) * 10000 / 254);
    Put32(head + 38, ppm);
    Put32(head + 42, ppm);
    Put32(head + 46, palEntries);
    BYTE* pal = head + 54;
    // Entries are blue, green, red, 0: entry 0 stays black and entry 1 is white; 8 bits gets a
    // grey ramp.
    if (nBits == 1)
        std::memset(pal + 4, 255, 3); // black, then white
    else if (nBits == 8)
        for (DWORD i = 0; i < 256; ++i)
            std::memset(pal + 4 * i, int(i), 3);

    COutFile file(pszPath);
    if (!file.Get() || !file.Write(head, offBits))
        return -1;
    size_t inBatch = 0;
    // A positive height means bottom-up rows, so the last source row goes first.
    for (int y = nHeight - 1; y >= 0; --y)
    {
        const BYTE* src = pData + size_t(y) * size_t(nStride);
        BYTE* dst = batch.Row(inBatch);
        if (nBits == 1)
            PxInvertCopy(dst, src, copy);
        else
            std::memcpy(dst, src, copy);
        // Also flush after the last row, for a partial final batch.
        if (++inBatch == batch.RowsPerBatch() || y == 0)
        {
            if (!batch.Write(file.Get(), inBatch))
                return -1;
            inBatch = 0;
        }
    }
    return file.Finish() ? 0 : -1;
}

int SaveTiffFile(LPCSTR pszPath, const WORD* pSamples, int nWidth, int nHeight, int nStride, int nDpi,
                 int nBits)
{
    if (!pszPath || !pSamples || nWidth <= 0 || nHeight <= 0 || nStride <= 0 ||
        (nBits != 8 && nBits != 16 && nBits != 24 && nBits != 48))
        return -1;
    // One grey sample at 8 or 16 bits, three RGB samples at 24 or 48.
    const DWORD spp = nBits <= 16 ? 1 : 3;
    const DWORD bps = nBits / spp;
    const uint64_t samplesPerRow = uint64_t(nWidth) * spp;
    const uint64_t rowBytes = samplesPerRow * (bps / 8);
    const uint64_t stripBytes = uint64_t(nHeight) * rowBytes;
    if (256 + stripBytes > kMaxFileSize)
        return -1;
    // A stride shorter than the row gives only what it holds; the rest of the row stays 0.
    const size_t use = size_t(std::min<uint64_t>(samplesPerRow, uint64_t(nStride) / 2));

    CRowBatch batch;
    if (!batch.Init(size_t(rowBytes), size_t(nHeight)))
        return -1;

    // A TIFF header and one 12-entry directory run up to byte 157; the resolution rationals sit at
    // 160 and 168, the RGB bits triple at 224 and the single pixel strip at 256.
    BYTE head[256] = {};
    head[0] = 'I';
    head[1] = 'I';
    Put16(head + 2, 42);
    Put32(head + 4, 8);
    Put16(head + 8, 12);
    struct Entry
    {
        WORD tag, type;
        DWORD count, value;
    };
    enum : WORD
    {
        SHORT = 3,
        LONG = 4,
        RATIONAL = 5
    };
    // Tags ascend, as TIFF requires; the RATIONAL entries and the RGB bits entry hold offsets into
    // head, not values.
    const Entry entries[12] = {
        {0x00FE, LONG, 1, 0},
        {0x0100, LONG, 1, DWORD(nWidth)},
        {0x0101, LONG, 1, DWORD(nHeight)},
        spp == 1 ? Entry{0x0102, SHORT, 1, bps} : Entry{0x0102, SHORT, 3, 224},
        {0x0103, SHORT, 1, 1},
        {0x0106, SHORT, 1, spp == 1 ? 1u : 2u},
        {0x0111, LONG, 1, 256},
        {0x0115, SHORT, 1, spp},
        {0x0117, LONG, 1, DWORD(stripBytes)},
        {0x011A, RATIONAL, 1, 160},
        {0x011B, RATIONAL, 1, 168},
        {0x0128, SHORT, 1, 2},
    };
    for (int i = 0; i < 12; ++i)
    {
        BYTE* e = head + 10 + 12 * i;
        Put16(e, entries[i].tag);
        Put16(e + 2, entries[i].type);
        Put32(e + 4, entries[i].count);
        if (entries[i].type == SHORT)
            Put16(e + 8, entries[i].value);
        else
            Put32(e + 8, entries[i].value);
    }
    // Both resolutions are dpi/1, with the dpi cut to 16 bits: 300 writes 300 and 1.
    const DWORD res = DWORD(nDpi) & 0xFFFF;
    Put32(head + 160, res);
    Put32(head + 164, 1);
    Put32(head + 168, res);
    Put32(head + 172, 1);
    for (int i = 0; i < 3; ++i)
        Put16(head + 224 + 2 * i, spp == 3 ? bps : 16);

    COutFile file(pszPath);
    if (!file.Get() || !file.Write(head, sizeof head))
        return -1;
    const BYTE* base = reinterpret_cast<const BYTE*>(pSamples);
    size_t inBatch = 0;
    for (int y = 0; y < nHeight; ++y)
    {
        const BYTE* src = base + size_t(y) * size_t(nStride);
        BYTE* dst = batch.Row(inBatch);
        if (bps == 16)
            std::memcpy(dst, src, use * 2);
        else
            for (size_t i = 0; i < use; ++i)
            {
                WORD v;
                std::memcpy(&v, src + 2 * i, 2); // rows need not be WORD-aligned
                // Keeps the top 8 of 12 bits: 0x0ABC gives 0xAB, and an over-range 0x1234 gives
                // 0x123, held to 255.
                dst[i] = BYTE(std::min(v >> 4, 255));
            }
        if (++inBatch == batch.RowsPerBatch() || y == nHeight - 1)
        {
            if (!batch.Write(file.Get(), inBatch))
                return -1;
            inBatch = 0;
        }
    }
    return file.Finish() ? 0 : -1;
}
