// The per-pixel sum buffer: 32-bit cells (one per pixel or sample of a scan line) and the number
// of lines summed into them. Copies, splits and ranges carry the source's line count.
#pragma once

#include "CArrayT.h"
#include "WinTypes.h"

class CSumBuf : public CUIntArray
{
public:
    // Reduce types of Resize.
    enum
    {
        RESIZE_FIRST = 0,
        RESIZE_MEAN = 1,
        RESIZE_MAX = 2,
        RESIZE_MIN = 3,
        RESIZE_ENVELOPE = 4
    };

    CSumBuf() = default;
    explicit CSumBuf(int cells);
    CSumBuf(const CSumBuf& other);
    CSumBuf& operator=(const CSumBuf& other);
    ~CSumBuf() override;

    void Copy(const CSumBuf& other);
    void Clear();
    void ResetLineCount() { m_nLines = 0; }
    void Fill(UINT value);
    int GetLineCount() const { return m_nLines; }
    void SetLineCount(int lines) { m_nLines = lines; }

    // Each call counts its lines, even when n < 0 adds nothing. Strides are in bytes.
    void AccumulateBytes(const BYTE* line, int n);
    void AccumulateBytes(const BYTE* data, int n, int stride, int lines);
    void AccumulateWords(const WORD* line, int n);
    void AccumulateWords(const WORD* data, int n, int stride, int lines);
    void AccumulateWordsAverage(const WORD* data, int n, int stride, int lines);
    // An empty buffer first takes the other's size.
    void Add(const CSumBuf& other);
    void MaxWithWords(const WORD* line, int n);
    void MaxWithWords(const WORD* data, int n, int stride, int lines);
    void MinWithWords(const WORD* line, int n);
    void MinWithWords(const WORD* data, int n, int stride, int lines);
    void MaxWithCells(const CSumBuf& other);

    // Cell-by-cell operations with another buffer stop at the shorter of the two.
    void Subtract(const CSumBuf& other);
    void SubtractCells(const CSumBuf& other);
    void SubtractFloor(const CSumBuf& other, UINT floor);
    void ClampLow(UINT floor, BOOL bSigned);
    void SubtractClampLow(const CSumBuf& other, int floor);
    void Multiply(UINT factor);
    void MultiplyCells(const CSumBuf& other);
    // A divisor of 0 leaves the cells.
    void Divide(UINT divisor);
    void DivideCells(const CSumBuf& other);
    // Rounded mean of one line; nothing when the count is already 1 or not positive.
    void Normalize();
    void Reverse();
    void Abs();
    void Differences();

    // An empty buffer or range: 0 for the maximum, 0xFFFFFFFF for the minimum, index 0.
    UINT GetMax(int* index = NULL) const;
    UINT GetMax(int start, int length) const;
    UINT GetMin(int* index = NULL) const;
    UINT GetMin(int start, int length) const;
    // 64 bits wide: the sums of a long duplex measurement pass 32 bits before they are normalised.
    ULONGLONG GetTotal() const;
    // Rounded mean per cell and line; 0 without cells or lines.
    UINT GetAverage() const;
    // Throws CInvalidArgException for an empty buffer.
    int FindNearest(UINT value) const;

    // The outputs are sized here and take this buffer's line count.
    void SplitOddEven(CSumBuf& even, CSumBuf& odd) const;
    void SplitRGB(CSumBuf& r, CSumBuf& g, CSumBuf& b) const;
    void SplitPlanes(CSumBuf& r, CSumBuf& g, CSumBuf& b) const;
    void SplitThirds(CSumBuf& r, CSumBuf& g, CSumBuf& b) const { SplitPlanes(r, g, b); }
    void SplitFrontBack(CSumBuf& front, CSumBuf& back) const;
    // A duplex colour line holds R, G, B planes of [front, back]: each plane's front and back half.
    void SplitPlaneSides(CSumBuf front[3], CSumBuf back[3]) const;
    // The same, each side's planes joined in order R, G, B.
    void SplitSidesOfPlanes(CSumBuf& front, CSumBuf& back) const;
    void Join(const CSumBuf& a, const CSumBuf& b);
    // Into the existing cells from cell 0; what does not fit is dropped.
    void JoinInto(const CSumBuf& a, const CSumBuf& b);
    void JoinInto(const CSumBuf& a, const CSumBuf& b, const CSumBuf& c);
    // [from, to) clipped to the cells.
    void CopyRange(CSumBuf& out, int from, int to) const;

    // n < 0: every cell; never more than the buffer holds.
    void ToWords(short* out, int n) const;
    void ToWords(CWordArray& out) const;
    void ToBytes(BYTE* out, int n) const;
    void ToBytes(CByteArray& out) const;
    void FromWords(const WORD* in, int n);
    void FromWords(const CWordArray& in);

    void Resize(int n, int type);

    // A file that cannot be created or written is skipped.
    void SaveText(LPCSTR path) const;
    // CFile::typeText writes the text of SaveText, anything else little-endian 32-bit cells.
    void SaveToFile(LPCSTR path, UINT flags) const;

private:
    void Reduce(int n, int type);
    void Enlarge(int n);

    int m_nLines = 0;
};
