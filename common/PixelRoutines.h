// Byte-row and bit-row routines of the imaging library.
// In a 1-bit row pixel i is bit (7 - i % 8) of byte i / 8: the first pixel is the most significant bit.
// Every routine does nothing when a pointer is null or a count is 0, and none allocates.
#pragma once

#include <array>
#include <cstddef>

#include "WinTypes.h"

extern const std::array<BYTE, 256> g_abBitReverse; // the bit reversal of each byte value
extern const std::array<BYTE, 8> g_abPixelMask;    // pixel i of a byte: 0x80 >> i
extern const std::array<BYTE, 9> g_abLeadMask;     // the first n pixels: 0x00, 0x80, 0xC0 ... 0xFF
extern const std::array<BYTE, 8> g_abTrailMask;    // pixels n..7: 0xFF, 0x7F ... 0x01
extern const std::array<BYTE, 256> g_abBitCount;   // set bits of each byte value

// Copies n bytes; the areas may overlap.
void PxCopy(void* pDst, const void* pSrc, size_t n);
// Moves n bytes from offset nFrom to offset nTo of one buffer.
void PxMoveWithin(BYTE* pBuf, size_t nTo, size_t nFrom, size_t n);

// The first or the last occurrence of a character, stepping whole characters; NULL when absent.
const char* PxFindChar(const char* psz, char ch);
const char* PxFindLastChar(const char* psz, char ch);
// Copy and append bounded by the destination's size, which always ends with a NUL.
// They answer FALSE (after writing what fits) when the text had to be cut.
BOOL PxCopyText(char* pszDst, size_t nDstSize, const char* pszSrc);
BOOL PxAppendText(char* pszDst, size_t nDstSize, const char* pszSrc);
// The value of one hexadecimal digit of either case; -1 for any other character.
int PxHexDigit(char c);

void PxReverseBytes(BYTE* pBuf, size_t n);
// Reverses the order of the n / 3 three-byte groups, each group keeping its byte order.
void PxReverseTriplets(BYTE* pBuf, size_t n);
// Reverses each whole chunk of nChunk bytes in itself.
void PxReverseChunks(BYTE* pBuf, size_t n, size_t nChunk);

// Mirrors a 1-bit row of n bytes (byte order reversed, each byte's bits reversed).
void PxMirrorBitRow(BYTE* pRow, size_t n);
void PxMirrorBitRows(BYTE* pData, size_t nRowBytes, size_t nStride, size_t nRows);

// Exchanges the two bytes of each of the n / 2 words.
void PxSwapWords(BYTE* pBuf, size_t n);
void PxInvert(BYTE* pBuf, size_t n);
void PxInvertCopy(BYTE* pDst, const BYTE* pSrc, size_t n);

// Shifts each of nRows 1-bit rows left by nPixels; the bits shifted in at the right are 0.
void PxShiftBitRowsLeft(BYTE* pData, size_t nRowBytes, size_t nStride, size_t nRows, size_t nPixels);
// Shifts one 1-bit row of n bytes by nPixels: positive to the right, negative to the left; vacated pixels are
// 0.
void PxShiftRow(BYTE* pRow, size_t n, int nPixels);
// Moves the nRowBytes bytes of each row left by nOffset bytes.
void PxMoveRows(BYTE* pData, size_t nStride, size_t nRows, size_t nRowBytes, size_t nOffset);

void PxSetPixelColumn(BYTE* pData, size_t nStride, size_t nRows, size_t x);
void PxClearPixelColumn(BYTE* pData, size_t nStride, size_t nRows, size_t x);
void PxSetPixelRun(BYTE* pRow, size_t x, size_t n);
void PxClearPixelRun(BYTE* pRow, size_t x, size_t n);

// Copies n pixels from source pixel xSrc (or 0) to destination pixel xDst.
void PxCopyPixels(BYTE* pDst, size_t xDst, const BYTE* pSrc, size_t xSrc, size_t n);
void PxCopyPixels(BYTE* pDst, size_t xDst, const BYTE* pSrc, size_t n);

void PxAnd(BYTE* pDst, const BYTE* pSrc, size_t n);
void PxOr(BYTE* pDst, const BYTE* pSrc, size_t n);
void PxXor(BYTE* pDst, const BYTE* pSrc, size_t n);

// Zeroes each byte of an 8-bit row of n pixels whose bit in the 1-bit mask row is set.
void PxClearUnderMask(BYTE* pRow8, const BYTE* pMask, size_t n);
// The set pixels among the first n pixels of a 1-bit row.
size_t PxCountPixels(const BYTE* pRow, size_t n);
