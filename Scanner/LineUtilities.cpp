/*
 * Packs lines of 8-bit samples into bits, finds sheet edges in a column by comparing the samples a
 * span before and after each position, writes a column as decimal text and interleaves colour
 * planes. The edge searches share one bounds check and answer 0 both for no edge and for settings
 * that would read outside the column. The pair searches average two such answers.
 */
#include "LineUtilities.h"

#include <cstdio>
#include <string>

#include "DebugLog.h"
#include "Windows.h"

namespace
{

// Only ORs bits in, so out must start zeroed. Sample 10, for example, sets mask 0x20 in byte 1.
void PackBits(BYTE* out, BYTE threshold, const BYTE* in, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        if (in[k] >= threshold)
            out[k >> 3] |= BYTE(0x80u >> (k & 7));
}

// Every sample the searches read lies inside the column only when start >= span >= 0.
bool SearchFits(const CMemoryBlock& column, int start, int span)
{
    const long long n = (long long)column.GetSize();
    return span >= 0 && start >= span && n >= 2LL * span + 1 && column.GetData();
}

} // namespace

int BinarizeLine(CMemoryBlock& out, BYTE threshold, const CMemoryBlock& in)
{
    // Sizing out would also resize the input when both are one block, so that case goes to the
    // in-place version.
    if (&out == &in)
        return BinarizeLine(threshold, out);
    const size_t n = in.GetSize();
    // Eight samples per byte, rounded up: 10 samples need 2 bytes.
    if (!out.SetSize((n + 7) / 8))
        return 0;
    if (out.GetSize())
    {
        out.ZeroFill();
        PackBits(out.GetData(), threshold, in.GetData(), n);
    }
    return 1;
}

int BinarizeLine(BYTE threshold, CMemoryBlock& block)
{
    CMemoryBlock bits;
    const size_t n = block.GetSize();
    if (!bits.SetSize((n + 7) / 8) || !bits.ZeroFill())
        return 0;
    PackBits(bits.GetData(), threshold, block.GetData(), n);
    block.MoveFrom(bits);
    return 1;
}

int SearchTopEdge(const CMemoryBlock& column, int type, int threshold, int start, int span)
{
    if (!SearchFits(column, start, span))
        return 0;
    const int n = int(column.GetSize());
    const BYTE* d = column.GetData();
    if (type == EDGE_RISING || type == EDGE_FALLING)
    {
        // The first position tried is start + 2, so with start 2 and span 2 the earliest answer is
        // 6.
        for (int i = start + 2; i < n - start; ++i)
        {
            const int diff = type == EDGE_RISING ? d[i + span] - d[i - span] : d[i - span] - d[i + span];
            if (diff > threshold)
            {
                LogPrintf("SearchTopEdge found an edge %d(diff = %d).\n", i, diff);
                return i + span;
            }
        }
    }
    LogPrintf("SearchTopEdge failed\n");
    return 0;
}

int SearchBtmEdge(const CMemoryBlock& column, int type, int threshold, int start, int span)
{
    if (!SearchFits(column, start, span))
        return 0;
    const int n = int(column.GetSize());
    const BYTE* d = column.GetData();
    if (type == EDGE_RISING || type == EDGE_FALLING)
    {
        // Walks up from n - start - 1. With n = 100 and an edge at i = 90 the answer is 10.
        for (int i = n - start - 1; i >= start; --i)
        {
            const int diff = type == EDGE_RISING ? d[i - span] - d[i + span] : d[i + span] - d[i - span];
            if (diff > threshold)
            {
                LogPrintf("SearchBtmEdge found an edge %d(diff = %d).\n", i, diff);
                return n - i;
            }
        }
    }
    // The bottom search has always logged its failure under the top search's name.
    LogPrintf("SearchTopEdge failed\n");
    return 0;
}

int SearchTopEdgePair(const CMemoryBlock& a, const CMemoryBlock& b, int typeA, int typeB, int threshold,
                      int start, int span)
{
    // A column that finds nothing counts as 0, so answers of 40 and 0 give 20.
    return (SearchTopEdge(a, typeA, threshold, start, span) +
            SearchTopEdge(b, typeB, threshold, start, span)) /
           2;
}

int SearchBtmEdgePair(const CMemoryBlock& a, const CMemoryBlock& b, int typeA, int typeB, int threshold,
                      int start, int span)
{
    return (SearchBtmEdge(a, typeA, threshold, start, span) +
            SearchBtmEdge(b, typeB, threshold, start, span)) /
           2;
}

BOOL SaveColumnText(LPCSTR path, const CMemoryBlock& column)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    std::string text;
    // Each byte prints as at most three digits and CR LF, five characters, which the 8-char buffer
    // holds along with its terminator.
    text.reserve(column.GetSize() * 5);
    char line[8];
    for (size_t i = 0; i < column.GetSize(); ++i)
    {
        const int len = std::snprintf(line, sizeof line, "%d\r\n", column.GetData()[i]);
        text.append(line, size_t(len));
    }
    DWORD written = 0;
    // An empty column leaves an empty file and succeeds; a short write counts as a failure.
    const BOOL ok = text.empty() || (WriteFile(file, text.data(), DWORD(text.size()), &written, NULL) &&
                                     written == DWORD(text.size()));
    CloseHandle(file);
    return ok;
}

void PlanesToTriplets(WORD* out, const WORD* in, int count, int planeStride)
{
    for (int i = 0; i < count; ++i)
    {
        // With count 2 and stride 4 the output is in[0], in[4], in[8], in[1], in[5], in[9].
        WORD* px = out + 3 * size_t(i);
        px[0] = in[i];
        px[1] = in[size_t(planeStride) + i];
        px[2] = in[2 * size_t(planeStride) + i];
    }
}
