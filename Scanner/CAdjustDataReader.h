// Reads an adjustment data file: the whole file as bytes for the flash, and its records as the
// writer laid them out.
#pragma once

#include <vector>

#include "CArrayT.h"
#include "CString.h"
#include "WinTypes.h"

struct tagADJUSTRECORD
{
    DWORD dwDescriptor = 0;
    DWORD dwNext = 0;                   // file offset of the first byte after the record
    CByteArray page;                    // the 40-byte adjustment page
    std::vector<WORD> black[2], white[2]; // sums of side 0 (front) and side 1 (back), unpacked
};

class CAdjustDataReader
{
public:
    // The whole file, at most maxSize bytes. Throws a CCmdError pointer: with the platform's text
    // when it cannot be opened, "no memory" when it is empty, "adjust data file is not be read"
    // on a short read and "adjust data file is too large" when it holds more than maxSize bytes.
    static void ReadFile(LPCSTR path, CByteArray& out, DWORD maxSize);

    // FALSE, with the offset of the first byte that does not fit the layout, when the bytes are
    // no whole adjustment data file (header, records chained by their next offsets, terminator
    // at the end).
    BOOL Parse(const BYTE* data, size_t size);
    size_t GetErrorOffset() const { return m_nErrorOffset; }
    ULONGLONG GetCreationTime() const { return m_nTime; }
    const std::vector<tagADJUSTRECORD>& GetRecords() const { return m_Records; }

private:
    ULONGLONG m_nTime = 0;
    size_t m_nErrorOffset = 0;
    std::vector<tagADJUSTRECORD> m_Records;
};

// The inverse of the writer's 12-bit packing; FALSE for a length that no cell count packs into.
BOOL UnpackSamples12(const BYTE* data, size_t size, std::vector<WORD>& cells);
