// Sample-level routines over raw sensor lines. A null buffer makes each of them do nothing.
#pragma once

#include <cstdint>

#include "WinTypes.h"

// n packed 12-bit samples, two per 3 bytes: first = b0 + (b1 & 0x0F) * 256, second = (b1 >> 4) + b2 * 16.
void Expand12To16Bit(WORD* out, const BYTE* in, int n);
// A duplex line of n packed 12-bit samples that arrive in groups of six, into front chips 1-3 then
// back chips 1-3, each chip filled from its end. Samples beyond the last whole group close the line.
void UnpackSideChips(WORD* out, const BYTE* in, int n);
// Each non-zero value becomes (target * 256, modulo 2^32) / value; zeros stay.
void MakeGainTable(DWORD* values, int n, DWORD target);
// Each sample becomes (gain * max(0, sample - dark)) >> 8 within 0..4095, in the low 16 bits of its cell.
void ApplyShading(int* samples, const int* gains, const int* darks, int n);
// Moves the first two words of each triplet by the colour gap; sources outside the n words are skipped.
void AlignColorLines(WORD* line, int gap, int n);
// The same with the sources and targets bounded by the first `bound` bytes from line rather than by
// the n words, for a line of a block whose sources lie in the lines after it.
void AlignColorLines(WORD* line, int64_t gap, int n, int64_t bound);
