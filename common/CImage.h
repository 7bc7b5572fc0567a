// The image of the imaging library: a 68-byte description record and the pixel memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CMemoryBlock.h"
#include "WinTypes.h"

// The description record: 17 DWORDs, every offset as on the 32-bit platform.
//
// The data pointer is DWORD 1. A 64-bit pointer does not fit there, so it is carried in DWORDs 1 and 2:
// its low half at offset 4, where a 32-bit reader finds the pointer, and its high half at offset 8,
// reserved (0) on the 32-bit layout. A null pointer leaves both 0, as the empty record has them.
// GetData and SetData are the only access to the pointer.
struct tagQOZIMAGEINFO2
{
    DWORD dwSize;            // 0: 68
    DWORD dwDataLow;         // 4: data pointer, low half
    DWORD dwDataHigh;        // 8: data pointer, high half
    DWORD dwReserved3;       // 12
    DWORD dwWidth;           // 16: pixels
    DWORD dwHeight;          // 20: lines
    DWORD dwStride;          // 24: bytes per line; of one plane in plane layout 1
    DWORD dwDataSize;        // 28: bytes of the pixel block
    DWORD dwBitsPerSample;   // 32: 1, 4, 8, 16
    DWORD dwSamplesPerPixel; // 36: 1 or 3
    DWORD dwPlaneLayout;     // 40: 0 interleaved; 1 one line per plane
    DWORD dwXResolution;     // 44: dpi
    DWORD dwYResolution;     // 48: dpi
    DWORD dwReserved[4];     // 52

    BYTE* GetData() const
    {
        static_assert(sizeof(void*) <= 8);
        return reinterpret_cast<BYTE*>(uintptr_t(uint64_t(dwDataHigh) << 32 | dwDataLow));
    }
    void SetData(const void* p)
    {
        uint64_t v = uintptr_t(p);
        dwDataLow = DWORD(v);
        dwDataHigh = DWORD(v >> 32);
    }
};
static_assert(sizeof(tagQOZIMAGEINFO2) == 68);
static_assert(offsetof(tagQOZIMAGEINFO2, dwWidth) == 16 && offsetof(tagQOZIMAGEINFO2, dwDataSize) == 28);
static_assert(offsetof(tagQOZIMAGEINFO2, dwPlaneLayout) == 40 &&
              offsetof(tagQOZIMAGEINFO2, dwYResolution) == 48);

// The older form: the first 13 DWORDs.
struct tagQOZIMAGEINFO
{
    DWORD dw[13];
};
static_assert(sizeof(tagQOZIMAGEINFO) == 52);

class CImage
{
public:
    CImage();
    // The record is copied over the empty one; the image then refers to data that it does not own.
    explicit CImage(const tagQOZIMAGEINFO& info);
    explicit CImage(const tagQOZIMAGEINFO2& info);
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    virtual ~CImage();

    void ResetHeader();
    void Destroy();
    // Lines of stride bytes (of each plane in layout 1). FALSE when the size does not fit or cannot be had.
    BOOL Create(int nWidth, int nStride, int nHeight, int nBitsPerSample, int nSamplesPerPixel,
                int nPlaneLayout);
    // Lines aligned to 32 bits; 24 bits are 3 samples of 8 bits; plane layout 1.
    BOOL Create(int nWidth, int nHeight, int nBits);
    BOOL Create(int nWidth, int nHeight, int nBitsPerSample, int nSamplesPerPixel);
    // One of the creates on the target, which then takes this image's polarity and resolution.
    BOOL CreateWithFormat(CImage& target, int nWidth, int nStride, int nHeight, int nBitsPerSample,
                          int nSamplesPerPixel, int nPlaneLayout) const;
    BOOL CreateWithFormat(CImage& target, int nWidth, int nHeight, int nBits) const;
    BOOL CreateWithFormat(CImage& target, int nWidth, int nHeight, int nBitsPerSample,
                          int nSamplesPerPixel) const;
    BOOL CreateLike(const CImage& src);
    BOOL Copy(const CImage& src);

    BOOL SetDataSize(DWORD n);
    void SetWidth(int nWidth) { m_info.dwWidth = DWORD(nWidth); }
    BOOL SetHeight(int nHeight);
    BOOL SetStride(int nStride);
    // nY of -1 takes nX for both.
    void SetResolution(int nX, int nY = -1);
    void SetPolarity(int nPolarity) { m_nPolarity = nPolarity; }
    int GetPolarity() const { return m_nPolarity; }

    // Stride in layout 0, samples x stride in layout 1, -1 for any other layout.
    int GetBytesPerLine() const;
    BYTE* GetLinePtr(int y) const;
    BYTE* GetPixelPtr(int x, int y) const;

    void MoveFrom(CImage& src);
    void Invert();
    BOOL operator==(const CImage& other) const;
    BOOL operator!=(const CImage& other) const { return !(*this == other); }

    // Copies src with its top-left corner at (x, y), clipped to this image; 1-, 8- and 24-bit pixels.
    // FALSE, copying nothing, for other depths or when the two images differ in depth.
    BOOL Paste(int x, int y, const CImage& src);
    void DeleteColumns(int x, int n);
    void DeleteLines(int y, int n);
    BOOL GetColumn(CMemoryBlock& block, int x) const;
    BOOL GetLine(CMemoryBlock& block, int y) const;
    BOOL SaveBmp(LPCSTR pszPath) const;

    const tagQOZIMAGEINFO2& GetInfo() const { return m_info; }
    BYTE* GetData() const { return m_info.GetData(); }
    int GetWidth() const { return int(m_info.dwWidth); }
    int GetHeight() const { return int(m_info.dwHeight); }
    int GetStride() const { return int(m_info.dwStride); }
    DWORD GetDataSize() const { return m_info.dwDataSize; }
    int GetBitsPerSample() const { return int(m_info.dwBitsPerSample); }
    int GetSamplesPerPixel() const { return int(m_info.dwSamplesPerPixel); }
    int GetPlaneLayout() const { return int(m_info.dwPlaneLayout); }
    int GetXResolution() const { return int(m_info.dwXResolution); }
    int GetYResolution() const { return int(m_info.dwYResolution); }
    const CMemoryBlock& GetBlock() const { return m_block; }

protected:
    tagQOZIMAGEINFO2 m_info;

private:
    BOOL SizeBlock(uint64_t nBytes);
    // The lines that lie wholly inside the data: never more than the height.
    int UsableLines() const;
    // The pixels of a line that lie inside its bytes: never more than the width.
    int UsableWidth() const;
    // Samples of one pixel stored side by side: all of them in layout 0, one in layout 1.
    int InterleavedSamples() const { return m_info.dwPlaneLayout == 0 ? GetSamplesPerPixel() : 1; }
    // Lines of bytes that one image line holds: its planes in layout 1, else itself.
    int PlaneLines() const { return m_info.dwPlaneLayout == 1 ? GetSamplesPerPixel() : 1; }

    CMemoryBlock m_block;
    int m_nPolarity = 0;
};
