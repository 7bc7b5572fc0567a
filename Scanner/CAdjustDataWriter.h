// Writes the adjustment data file: a header (creation time, tag), one record per adjusted mode
// (descriptor, the 40-byte adjustment page, black and white sums of each side packed to 12 bits)
// and a terminator. The file is little-endian.
#pragma once

#include "CArrayT.h"
#include "CFile.h"
#include "CString.h"
#include "WinTypes.h"

class CSumBuf;

class CAdjustDataWriter
{
public:
    enum : DWORD
    {
        FILE_TAG = 0x0F0C0001,
        HEADER_SIZE = 12,
        RECORD_FIXED_SIZE = 24, // descriptor, next offset and the four side block lengths
        PAGE_SIZE = 40
    };

    CAdjustDataWriter();
    CAdjustDataWriter(const CAdjustDataWriter&) = delete;
    CAdjustDataWriter& operator=(const CAdjustDataWriter&) = delete;
    virtual ~CAdjustDataWriter();

    // Every write operation answers 0, or -1 when the file is not open or the write failed; a
    // failed write closes the file, so nothing after it reaches the disk.
    int Open(LPCSTR path);
    int WriteHeader();
    void SetDescriptor(int mode, int bits, int dpi);
    DWORD GetDescriptor() const { return m_dwDescriptor; }
    void SetMainData(const CByteArray& bytes);
    // A side other than 0 or 1 is ignored.
    void SetSideDataA(const CByteArray& bytes, int side);
    void SetSideDataB(const CByteArray& bytes, int side);
    int WriteRecord();
    int Close();
    BOOL IsOpen() const { return m_File.m_hFile != CFile::hFileNull; }
    // The platform's text for the last failure (empty while nothing failed).
    const CString& GetErrorText() const { return m_strError; }

private:
    int Fail(CFileException* e);
    int FailNotOpen();

    CFile m_File;
    DWORD m_dwDescriptor = 0;
    CByteArray m_Main;
    CByteArray m_SideA[2];
    CByteArray m_SideB[2];
    CString m_strError;
};

// Two cells in three bytes, each cell taken as a 16-bit sample; an odd last cell takes two bytes,
// low byte first.
void PackSamples12(const CSumBuf& sums, CByteArray& out);
int PackedSize12(int cells);
