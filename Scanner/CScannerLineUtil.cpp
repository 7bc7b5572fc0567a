// Block conversions of 16-bit sensor lines that the image-based adjustments share.
#include <algorithm>
#include <cstring>

#include "CScanner.h"
#include "DebugLog.h"
#include "LineUtilities.h"

void CScanner::LineToPixel(WORD* out, const WORD* in, int stride, int pixels, int lines)
{
    LogPrintf("LineToPixel Start\n");
    if (out && in && pixels > 0)
    {
        // Each plane holds the front pixels, then in duplex the back pixels: the triplets follow
        // that order.
        const int plane = pixels * (bDuplex ? 2 : 1);
        for (int y = 0; y < lines; ++y)
            PlanesToTriplets(
                reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(out) + size_t(y) * stride),
                reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(in) + size_t(y) * stride), plane,
                plane);
    }
    LogPrintf("LineToPixel End\n");
}

void CScanner::AlignColorBlock(WORD* data, int* lines, int stride, int count, BOOL skip)
{
    if (skip || !data || !lines || stride <= 0 || count <= 0)
        return;
    const int gapLines = wYResolution / 150;
    const size_t gap = size_t(stride) * size_t(gapLines);
    BYTE* bytes = reinterpret_cast<BYTE*>(data);
    const size_t size = size_t(std::max(*lines, 0)) * size_t(stride);
    const int triplets = (count - 1) / 3 + 1;
    // The line routine bounds its sources to one line, but here they lie gapLines and 2 x gapLines
    // lines further on, so the bound is the block.
    for (int y = 0; y < *lines - 2 * gapLines; ++y)
    {
        const size_t line = size_t(y) * size_t(stride);
        auto move = [&](size_t to, size_t from)
        {
            if (from + 2 <= size && to + 2 <= size)
                std::memmove(bytes + to, bytes + from, 2);
        };
        for (int k = 0; k < triplets; ++k)
        {
            const size_t at = line + 6 * size_t(k);
            move(at, at + 2 * gap);
            move(at + 2, at + 2 + gap);
        }
    }
    *lines -= gapLines;
}
