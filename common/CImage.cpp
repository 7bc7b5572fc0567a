/*
 * Implements an image as a 68-byte description record plus an owned memory block, with SizeBlock
 * keeping the record's data pointer and size in step with the block. The shorter creates derive a
 * 32-bit-aligned stride and then call the six-argument Create, which clears the image, stores the
 * format and sizes the block to bytes per line times height. Comparison, pasting, line and column
 * reads and BMP output bound themselves with UsableLines and UsableWidth, so a record whose data
 * is shorter than its format implies is read only where the data reaches. In plane layout 1 each
 * image line is one stride-sized line per sample, back to back.
 */
#include "CImage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "CDiskFile.h"
#include "CImageRect.h"
#include "PixelRoutines.h"

namespace
{
constexpr uint64_t kMaxSize = 0xFFFFFFFFu; // the record holds the data size in 32 bits

tagQOZIMAGEINFO2 EmptyInfo()
{
    tagQOZIMAGEINFO2 info{};
    info.dwSize = sizeof info;
    info.dwPlaneLayout = 1;
    return info;
}

// Lines padded to 32 bits, as a new image has them; -1 when it does not fit an int.
int AlignedStride(int nWidth, int64_t nBitsPerPixel)
{
    if (nWidth < 0 || nBitsPerPixel <= 0)
        return -1;
    // Worked: 100 pixels at 1 bit are 100 bits, rounded up to 128, so 16 bytes; 10 pixels at 24
    // bits are 240 bits, rounded to 256, so 32 bytes.
    int64_t s = ((int64_t(nWidth) * nBitsPerPixel + 31) & ~int64_t(31)) / 8;
    return s > INT32_MAX ? -1 : int(s);
}

void PutLE(BYTE* p, DWORD v, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = BYTE(v >> (8 * i));
}
} // namespace

CImage::CImage() : m_info(EmptyInfo()) {}

CImage::CImage(const tagQOZIMAGEINFO& info) : m_info(EmptyInfo())
{
    // Only sizeof info, 52 bytes, is copied, so the last four reserved DWORDs keep the blank
    // record's zeros.
    std::memcpy(&m_info, &info, sizeof info);
}

CImage::CImage(const tagQOZIMAGEINFO2& info) : m_info(info) {}

CImage::~CImage()
{
    Destroy();
}

// Clears the record without touching m_block; MoveFrom relies on this to empty a source whose
// block has already been handed over.
void CImage::ResetHeader()
{
    m_info = EmptyInfo();
    m_nPolarity = 0;
}

void CImage::Destroy()
{
    m_block.Free();
    ResetHeader();
}

// Sizes above 32 bits are refused because dwDataSize holds them; the pointer is stored again after
// every resize because the block may have moved.
BOOL CImage::SizeBlock(uint64_t nBytes)
{
    if (nBytes > kMaxSize || !m_block.SetSize(size_t(nBytes)))
        return FALSE;
    m_info.SetData(m_block.GetData());
    m_info.dwDataSize = DWORD(m_block.GetSize());
    return TRUE;
}

BOOL CImage::Create(int nWidth, int nStride, int nHeight, int nBitsPerSample, int nSamplesPerPixel,
                    int nPlaneLayout)
{
    // Destroy comes first, so every failing return leaves an empty image rather than a half-set
    // record.
    Destroy();
    if (nWidth < 0 || nStride < 0 || nHeight < 0 || nBitsPerSample < 0 || nSamplesPerPixel < 0 ||
        (nPlaneLayout != 0 && nPlaneLayout != 1))
        return FALSE;
    m_info.dwWidth = DWORD(nWidth);
    m_info.dwStride = DWORD(nStride);
    m_info.dwHeight = DWORD(nHeight);
    m_info.dwBitsPerSample = DWORD(nBitsPerSample);
    m_info.dwSamplesPerPixel = DWORD(nSamplesPerPixel);
    m_info.dwPlaneLayout = DWORD(nPlaneLayout);
    // Example: stride 32 with 3 samples in layout 1 gives 96 bytes per line, so 5 lines ask for
    // 480 bytes.
    int bpl = GetBytesPerLine();
    // Sized by line addressing, so planar colour holds all of its plane lines.
    if (bpl < 0 || !SizeBlock(uint64_t(bpl) * uint64_t(nHeight)))
    {
        Destroy();
        return FALSE;
    }
    return TRUE;
}

BOOL CImage::Create(int nWidth, int nHeight, int nBits)
{
    // 24 is split into three 8-bit samples; the stride is aligned for the whole pixel depth and
    // plane layout 1 is passed.
    int bps = nBits == 24 ? 8 : nBits;
    int spp = nBits == 24 ? 3 : 1;
    int stride = AlignedStride(nWidth, nBits);
    if (stride < 0)
    {
        Destroy();
        return FALSE;
    }
    return Create(nWidth, stride, nHeight, bps, spp, 1);
}

BOOL CImage::Create(int nWidth, int nHeight, int nBitsPerSample, int nSamplesPerPixel)
{
    int stride = AlignedStride(nWidth, int64_t(nBitsPerSample) * nSamplesPerPixel);
    if (stride < 0)
    {
        Destroy();
        return FALSE;
    }
    return Create(nWidth, stride, nHeight, nBitsPerSample, nSamplesPerPixel, 1);
}

BOOL CImage::CreateWithFormat(CImage& target, int nWidth, int nStride, int nHeight, int nBitsPerSample,
                              int nSamplesPerPixel, int nPlaneLayout) const
{
    // Read before Create, because target may be this image and Create resets its header; they are
    // applied to target even when Create fails.
    int pol = m_nPolarity, xr = GetXResolution(), yr = GetYResolution();
    BOOL ok = target.Create(nWidth, nStride, nHeight, nBitsPerSample, nSamplesPerPixel, nPlaneLayout);
    target.m_nPolarity = pol;
    target.SetResolution(xr, yr);
    return ok;
}

BOOL CImage::CreateWithFormat(CImage& target, int nWidth, int nHeight, int nBits) const
{
    int pol = m_nPolarity, xr = GetXResolution(), yr = GetYResolution();
    BOOL ok = target.Create(nWidth, nHeight, nBits);
    target.m_nPolarity = pol;
    target.SetResolution(xr, yr);
    return ok;
}

BOOL CImage::CreateWithFormat(CImage& target, int nWidth, int nHeight, int nBitsPerSample,
                              int nSamplesPerPixel) const
{
    int pol = m_nPolarity, xr = GetXResolution(), yr = GetYResolution();
    BOOL ok = target.Create(nWidth, nHeight, nBitsPerSample, nSamplesPerPixel);
    target.m_nPolarity = pol;
    target.SetResolution(xr, yr);
    return ok;
}

BOOL CImage::CreateLike(const CImage& src)
{
    // The stride, not the bytes per line: for planar colour these differ, and the new image must address
    // its lines as src does.
    return src.CreateWithFormat(*this, src.GetWidth(), src.GetStride(), src.GetHeight(),
                                src.GetBitsPerSample(), src.GetSamplesPerPixel(), src.GetPlaneLayout());
}

BOOL CImage::Copy(const CImage& src)
{
    // A self-copy returns early: CreateLike would destroy the very data it is about to copy.
    if (&src == this)
        return TRUE;
    if (!CreateLike(src))
        return FALSE;
    // The smaller data size wins, since a record taken from outside may hold fewer bytes than its
    // lines imply.
    DWORD n = std::min(src.GetDataSize(), GetDataSize());
    if (n && src.GetData())
        std::memcpy(GetData(), src.GetData(), n);
    return TRUE;
}

BOOL CImage::SetDataSize(DWORD n)
{
    return SizeBlock(n);
}

BOOL CImage::SetHeight(int nHeight)
{
    int bpl = GetBytesPerLine();
    // The block is resized before the height is stored, so on failure the height is unchanged.
    if (nHeight < 0 || bpl < 0 || !SizeBlock(uint64_t(bpl) * uint64_t(nHeight)))
        return FALSE;
    m_info.dwHeight = DWORD(nHeight);
    return TRUE;
}

BOOL CImage::SetStride(int nStride)
{
    if (nStride < 0)
        return FALSE;
    DWORD old = m_info.dwStride;
    m_info.dwStride = DWORD(nStride);
    int bpl = GetBytesPerLine();
    if (bpl < 0 || !SizeBlock(uint64_t(bpl) * m_info.dwHeight))
    {
        m_info.dwStride = old;
        return FALSE;
    }
    return TRUE;
}

void CImage::SetResolution(int nX, int nY)
{
    m_info.dwXResolution = DWORD(nX);
    m_info.dwYResolution = DWORD(nY == -1 ? nX : nY);
}

// Example: stride 32 with 3 samples gives 32 in layout 0 and 96 in layout 1; a value past
// INT32_MAX gives -1, as an unknown layout does.
int CImage::GetBytesPerLine() const
{
    int64_t bpl;
    if (m_info.dwPlaneLayout == 0)
        bpl = m_info.dwStride;
    else if (m_info.dwPlaneLayout == 1)
        bpl = int64_t(m_info.dwSamplesPerPixel) * m_info.dwStride;
    else
        return -1;
    return bpl > INT32_MAX ? -1 : int(bpl);
}

BYTE* CImage::GetLinePtr(int y) const
{
    int bpl = GetBytesPerLine();
    // The line is not checked against the data size; UsableLines covers that for callers that need
    // it.
    if (!GetData() || bpl < 0 || y < 0 || y >= GetHeight())
        return nullptr;
    return GetData() + size_t(y) * size_t(bpl);
}

BYTE* CImage::GetPixelPtr(int x, int y) const
{
    BYTE* line = GetLinePtr(y);
    // x counts bytes within the line, not pixels, and is bounded by the bytes per line of all
    // planes.
    return line && x >= 0 && x < GetBytesPerLine() ? line + x : nullptr;
}

int CImage::UsableLines() const
{
    int bpl = GetBytesPerLine();
    if (!GetData() || bpl <= 0)
        return 0;
    // Example: 1000 bytes of data at 96 bytes per line hold 10 whole lines, so a height of 12
    // yields 10.
    return int(std::min<uint64_t>(m_info.dwHeight, m_info.dwDataSize / DWORD(bpl)));
}

int CImage::UsableWidth() const
{
    uint64_t bitsPerPixel = uint64_t(m_info.dwBitsPerSample) * InterleavedSamples();
    if (!bitsPerPixel)
        return 0;
    // Example: a 16-byte stride at 1 bit per pixel holds 128 pixels, so a width of 200 yields 128;
    // in layout 1 one sample counts per pixel.
    return int(std::min<uint64_t>(m_info.dwWidth, uint64_t(m_info.dwStride) * 8 / bitsPerPixel));
}

void CImage::MoveFrom(CImage& src)
{
    if (&src == this)
        return;
    // A self-move returns first, since Destroy would free the block being taken.
    Destroy();
    m_block.MoveFrom(src.m_block);
    m_info = src.m_info;
    m_nPolarity = src.m_nPolarity;
    src.ResetHeader();
}

void CImage::Invert()
{
    PxInvert(GetData(), GetDataSize());
}

BOOL CImage::operator==(const CImage& o) const
{
    // Format must match first; polarity and resolution are not compared.
    if (GetWidth() != o.GetWidth() || GetHeight() != o.GetHeight() ||
        GetBitsPerSample() != o.GetBitsPerSample() || GetSamplesPerPixel() != o.GetSamplesPerPixel() ||
        GetPlaneLayout() != o.GetPlaneLayout())
        return FALSE;
    int lines = UsableLines();
    if (lines != o.UsableLines() || UsableWidth() != o.UsableWidth())
        return FALSE;
    // Only bits of the usable width count, so line padding may differ. Example: 10 pixels at 1 bit
    // give 1 whole byte by memcmp and 2 bits of the next byte under the mask for 2.
    uint64_t bits = uint64_t(UsableWidth()) * GetBitsPerSample() * InterleavedSamples();
    size_t whole = size_t(bits / 8);
    BYTE lastMask = g_abLeadMask[bits % 8];
    for (int y = 0; y < lines; ++y)
        for (int p = 0; p < PlaneLines(); ++p)
        {
            const BYTE* a = GetLinePtr(y) + size_t(p) * GetStride();
            const BYTE* b = o.GetLinePtr(y) + size_t(p) * o.GetStride();
            if (std::memcmp(a, b, whole) != 0 || (lastMask && ((a[whole] ^ b[whole]) & lastMask)))
                return FALSE;
        }
    return TRUE;
}

BOOL CImage::Paste(int x, int y, const CImage& src)
{
    // Pasting an image into itself goes through a copy, so overlapping lines are never read after
    // being written.
    if (&src == this)
    {
        CImage copy;
        return copy.Copy(*this) && Paste(x, y, copy);
    }
    const int bits = GetBitsPerSample(), spp = GetSamplesPerPixel();
    if (bits != src.GetBitsPerSample() || spp != src.GetSamplesPerPixel())
        return FALSE;
    const int depth = bits * spp;
    // Accepted: 1-bit and 8-bit single-sample pixels, and three 8-bit samples in either layout.
    if (!((depth == 1 || depth == 8) && spp == 1) && !(bits == 8 && spp == 3))
        return FALSE;
    // Clipping example: this image 100 by 50, src 20 by 10 at (-5, 2): r becomes (0, 2, 15, 10),
    // so copying starts at src column sx 5 and line sy 0.
    CImageRect r(0, 0, UsableWidth(), UsableLines());
    r.Intersect(CImageRect(x, y, src.UsableWidth(), src.UsableLines()));
    const int sx = r.GetX() - x, sy = r.GetY() - y, w = r.GetWidth();
    const size_t ds = size_t(GetStride()), ss = size_t(src.GetStride());
    const bool dPlanar = GetPlaneLayout() == 1, sPlanar = src.GetPlaneLayout() == 1;
    for (int i = 0; i < r.GetHeight() && w > 0; ++i)
    {
        BYTE* d = GetLinePtr(r.GetY() + i);
        const BYTE* s = src.GetLinePtr(sy + i);
        // One sample makes the layouts irrelevant for 1 and 8 bits; for colour the four branches
        // cover each pair of layouts, ds and ss being the distances between planes.
        if (depth == 1)
            PxCopyPixels(d, size_t(r.GetX()), s, size_t(sx), size_t(w));
        else if (depth == 8)
            std::memcpy(d + r.GetX(), s + sx, size_t(w));
        else if (!dPlanar && !sPlanar)
            std::memcpy(d + 3 * size_t(r.GetX()), s + 3 * size_t(sx), 3 * size_t(w));
        else if (dPlanar && sPlanar)
            for (int p = 0; p < 3; ++p)
                std::memcpy(d + p * ds + r.GetX(), s + p * ss + sx, size_t(w));
        else if (dPlanar) // interleaved into planes
            for (int p = 0; p < 3; ++p)
            {
                BYTE* dp = d + p * ds + r.GetX();
                const BYTE* sp = s + 3 * size_t(sx) + p;
                for (int k = 0; k < w; ++k)
                    dp[k] = sp[3 * k];
            }
        else // planes into interleaved
            for (int p = 0; p < 3; ++p)
            {
                BYTE* dp = d + 3 * size_t(r.GetX()) + p;
                const BYTE* sp = s + p * ss + sx;
                for (int k = 0; k < w; ++k)
                    dp[3 * k] = sp[k];
            }
    }
    return TRUE;
}

void CImage::DeleteColumns(int x, int n)
{
    const int width = GetWidth();
    // Deleting every column or none is ignored; n is then cut to the columns from x to the right
    // edge.
    if (n <= 0 || n >= width || x < 0 || x >= width)
        return;
    n = std::min(n, width - x);
    // Only 8-bit samples are moved; for other depths only the width changes.
    if (GetBitsPerSample() == 8)
    {
        const size_t bpp = size_t(InterleavedSamples());
        const int uw = UsableWidth();
        if (x + n < uw)
            for (int y = 0; y < UsableLines(); ++y)
                for (int p = 0; p < PlaneLines(); ++p)
                {
                    BYTE* line = GetLinePtr(y) + size_t(p) * GetStride();
                    // Example: 3 interleaved samples, x 2, n 3, usable width 10: 15 bytes move
                    // from offset 15 to offset 6.
                    std::memmove(line + x * bpp, line + (x + n) * bpp, size_t(uw - x - n) * bpp);
                }
    }
    m_info.dwWidth = DWORD(width - n);
}

void CImage::DeleteLines(int y, int n)
{
    const int height = GetHeight();
    const int bpl = GetBytesPerLine();
    if (n <= 0 || n >= height || y < 0 || y >= height || bpl < 0)
        return;
    n = std::min(n, height - y);
    const int lines = UsableLines();
    if (y + n < lines)
        std::memmove(GetLinePtr(y), GetLinePtr(y + n), size_t(lines - y - n) * size_t(bpl));
    m_info.dwHeight = DWORD(height - n);
    // The block is shrunk to the remaining lines and dwDataSize clamped to them, so the data never
    // runs past the new height.
    const uint64_t used = uint64_t(bpl) * m_info.dwHeight;
    if (m_block.GetData() && used < m_block.GetSize())
        m_block.SetSize(size_t(used)); // shrinking keeps the allocation
    m_info.dwDataSize = DWORD(std::min<uint64_t>(m_info.dwDataSize, used));
}

BOOL CImage::GetColumn(CMemoryBlock& block, int x) const
{
    if (GetBitsPerSample() != 8 || GetSamplesPerPixel() == 3)
        return FALSE;
    if (GetSamplesPerPixel() != 1)
        return TRUE;
    // The block holds one byte per line of the height; lines beyond the data read as 0.
    if (x < 0 || x >= UsableWidth() || !block.SetSize(size_t(GetHeight())))
        return FALSE;
    const int lines = UsableLines();
    BYTE* out = block.GetData();
    for (int y = 0; y < lines; ++y)
        out[y] = GetLinePtr(y)[x];
    if (lines < GetHeight())
        std::memset(out + lines, 0, size_t(GetHeight() - lines));
    return TRUE;
}

BOOL CImage::GetLine(CMemoryBlock& block, int y) const
{
    // Bounded by UsableLines, so the copied bytes lie inside the data; in layout 1 the copy holds
    // every plane line of y.
    if (y < 0 || y >= UsableLines())
        return FALSE;
    return block.Assign(GetLinePtr(y), size_t(GetBytesPerLine()));
}

BOOL CImage::SaveBmp(LPCSTR pszPath) const
{
    const int bits = GetBitsPerSample(), spp = GetSamplesPerPixel();
    const int bitCount = bits * spp;
    const bool supported =
        (spp == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16)) || (spp == 3 && bits == 8);
    if (!pszPath || !supported)
        return FALSE;
    const int width = GetWidth(), height = GetHeight();
    // Every line must lie inside the data, or rows would be read past it.
    if (UsableLines() != height || UsableWidth() != width)
        return FALSE;
    // BMP rows are padded to 32 bits: 10 pixels at 24 bits give 240 bits, rounded to 256, so 32
    // bytes.
    const uint64_t rowBytes = ((uint64_t(width) * bitCount + 31) & ~uint64_t(31)) / 8;
    const DWORD palEntries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    // The 14-byte file header and 40-byte info header come first, then 4 bytes per palette entry:
    // 8 bits give 54 + 1024 = 1078, which fills head exactly.
    const DWORD offBits = 54 + palEntries * 4;
    const uint64_t fileSize = offBits + uint64_t(height) * rowBytes;
    if (fileSize > kMaxSize)
        return FALSE;
    std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[size_t(rowBytes) + 1]()); // zeroed: pad bytes are 0
    if (!row)
        return FALSE;

    BYTE head[54 + 1024] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutLE(head + 2, DWORD(fileSize), 4);
    PutLE(head + 10, offBits, 4);
    PutLE(head + 14, 40, 4);
    PutLE(head + 18, DWORD(width), 4);
    // A positive height marks a bottom-up BMP, which is why rows are written from the last line
    // up.
    PutLE(head + 22, DWORD(height), 4);
    PutLE(head + 26, 1, 2);
    PutLE(head + 28, DWORD(bitCount), 2);
    PutLE(head + 34, DWORD(uint64_t(height) * rowBytes), 4);
    PutLE(head + 46, palEntries, 4);
    PutLE(head + 50, palEntries, 4);
    BYTE* pal = head + 54;
    // The palette was zeroed, so the other 1-bit entry is black and each entry's fourth byte stays
    // 0.
    if (bitCount == 1)
        std::memset(pal + (m_nPolarity ? 0 : 4), 255, 3); // the white entry: first when a 0 bit is white
    else if (palEntries)
    {
        // Grey ramps: 4 bits step by 0x11, so entry 10 is 0xAA and 15 is 0xFF; 8 bits step by 1.
        const DWORD step = bitCount == 4 ? 0x11 : 0x01;
        for (DWORD i = 0; i < palEntries; ++i)
            std::memset(pal + 4 * i, int(i * step), 3);
    }

    CDiskFile file;
    file.SetCreationDisposition(CREATE_ALWAYS);
    BOOL ok = file.Open(pszPath) != nullptr;
    ok = ok && file.Write(head, offBits) == offBits;
    const size_t lineBytes = (size_t(width) * size_t(bits) + 7) / 8;
    const size_t stride = size_t(GetStride());
    for (int y = height - 1; ok && y >= 0; --y)
    {
        const BYTE* line = GetLinePtr(y);
        BYTE* out = row.get();
        // BMP stores each colour pixel blue first, so the three samples are written in reverse
        // order, taken from the three plane lines in layout 1.
        if (spp == 3 && GetPlaneLayout() == 1)
            for (int i = 0; i < width; ++i)
            {
                out[3 * i] = line[2 * stride + i];
                out[3 * i + 1] = line[stride + i];
                out[3 * i + 2] = line[i];
            }
        else if (spp == 3)
            for (int i = 0; i < width; ++i)
            {
                out[3 * i] = line[3 * i + 2];
                out[3 * i + 1] = line[3 * i + 1];
                out[3 * i + 2] = line[3 * i];
            }
        else
            std::memcpy(out, line, lineBytes);
        ok = file.Write(out, DWORD(rowBytes)) == rowBytes;
    }
    // Whether the file opened is read before Close, so a file that never opened is not deleted.
    const bool opened = file.IsOpen();
    file.Close();
    if (!ok && opened)
    {
        // A file cut short must not pass for a whole picture; never remove anything but a regular file.
        std::error_code ec;
        if (std::filesystem::is_regular_file(pszPath, ec))
            std::filesystem::remove(pszPath, ec);
    }
    return ok;
}
