// Routines of the image-based adjustments over single lines and columns of 8-bit samples.
#pragma once

#include "CMemoryBlock.h"
#include "WinTypes.h"

// One bit per input byte, the most significant bit of each output byte first; a bit is set when
// its byte is at or above the threshold. 0 when the output cannot be sized, else 1.
int BinarizeLine(CMemoryBlock& out, BYTE threshold, const CMemoryBlock& in);
// The same in place; the block is left unchanged when the bits cannot be built (answer 0).
int BinarizeLine(BYTE threshold, CMemoryBlock& block);

// Edge types of the searches: 0 looks for a rise along the search, 1 for a fall.
enum
{
    EDGE_RISING = 0,
    EDGE_FALLING = 1
};

// The position of the first edge from the top whose step over twice the span exceeds the
// threshold, or 0 when there is none. start must be at least span; otherwise nothing is found.
int SearchTopEdge(const CMemoryBlock& column, int type, int threshold, int start, int span);
// The distance of the first edge from the bottom to the column's end, or 0 when there is none.
int SearchBtmEdge(const CMemoryBlock& column, int type, int threshold, int start, int span);
// The mean of the two columns' results, truncated toward zero.
int SearchTopEdgePair(const CMemoryBlock& a, const CMemoryBlock& b, int typeA, int typeB, int threshold,
                      int start, int span);
int SearchBtmEdgePair(const CMemoryBlock& a, const CMemoryBlock& b, int typeA, int typeB, int threshold,
                      int start, int span);

// One decimal line per sample, CR LF line ends; FALSE when the file cannot be written.
BOOL SaveColumnText(LPCSTR path, const CMemoryBlock& column);

// The three colour planes of a 16-bit line, planeStride samples apart, as count R, G, B triplets:
// triplet i takes sample i of each plane.
void PlanesToTriplets(WORD* out, const WORD* in, int count, int planeStride);
