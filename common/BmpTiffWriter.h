// Image files of scan data for inspection: Windows bitmaps from byte rows and uncompressed
// little-endian TIFF files from rows of 16-bit samples.
#pragma once

#include "WinTypes.h"

// Writes a 1-, 8- or 24-bit bitmap from height rows of stride bytes, top row first.
// 1-bit rows are stored inverted (a set source bit is black); 24-bit rows keep the byte order given.
// Answers 0, or -1 for bad arguments, a file that cannot be created or written, or no memory;
// after a failure no file is left at the path.
int SaveBmpFile(LPCSTR pszPath, const BYTE* pData, int nWidth, int nHeight, int nDpi, int nBits, int nStride);

// Writes an 8-, 16-, 24- or 48-bit TIFF from height rows of 16-bit samples (12-bit sensor data), stride
// bytes apart, top row first. 8 and 24 bits keep the top 8 of the 12 bits, over-range samples saturating.
// Answers 0, or -1 as SaveBmpFile.
int SaveTiffFile(LPCSTR pszPath, const WORD* pSamples, int nWidth, int nHeight, int nStride, int nDpi,
                 int nBits);
