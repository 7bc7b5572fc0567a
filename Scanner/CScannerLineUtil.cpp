// Block conversions of 16-bit sensor lines that the image-based adjustments share.
#include <algorithm>
#include <cstdint>

#include "CScanner.h"
#include "DebugLog.h"
#include "LineUtilities.h"
#include "ScanLineRoutines.h"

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
    const int64_t gap = int64_t(stride) * gapLines;
    BYTE* bytes = reinterpret_cast<BYTE*>(data);
    const int64_t size = int64_t(std::max(*lines, 0)) * stride;
    // The sources lie gapLines and 2 x gapLines lines further on, so the bound is the rest of the
    // block rather than the line.
    for (int y = 0; y < *lines - 2 * gapLines; ++y)
    {
        const int64_t line = int64_t(y) * stride;
        AlignColorLines(reinterpret_cast<WORD*>(bytes + line), gap, count, size - line);
    }
    *lines -= gapLines;
}
