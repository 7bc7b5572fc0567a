// The Dokotai light correction: per pixel, how the sensors see a white sheet against the empty
// paper path, smoothed and written as a table into the scanner's flash.
#pragma once

#include "WinTypes.h"

class CFile;
class CGaussSmoother;
class CLCAInfoHeaderList;
class CScanner;
class CSumBuf;

enum
{
    DOKOTAI_FILE_HEADER_SIZE = 12,
    DOKOTAI_UNITY = 4096 // the table value of a ratio of 1
};

// *mode 0: the sheet comes through the feeder; any other value: a white plate laid in by hand.
// 0, or a thrown CCmdError pointer.
int RunDokotaiAdjustment(const int* mode);
int RunDokotaiAdjustment(CScanner& scanner, const int* mode);

// Both fill the lists (A the white, B the empty path) and answer the entries added to both.
int CaptureDokotaiFeeder(CScanner& scanner, CLCAInfoHeaderList& white, CLCAInfoHeaderList& empty);
int CaptureDokotaiNearFar(CScanner& scanner, CLCAInfoHeaderList& white, CLCAInfoHeaderList& empty);

// Writes the record at the file's position and counts it in the file header; 1.
int WriteDokotaiRecord(CFile& file, BYTE* fileHeader, BYTE* recordHeader, const CSumBuf& curve);
void SmoothDokotaiCurve(CGaussSmoother& smoother, CSumBuf& out, const CSumBuf& in, int dpi);
// The sheet over the empty path, DOKOTAI_UNITY for 1; a 0 divisor keeps the product.
void DokotaiRatio(CSumBuf& out, const CSumBuf& white, const CSumBuf& empty);
