// The bytes of a translation table file (UTF-16LE) and a cursor that reads them line by line.
#pragma once

#include "CArrayT.h"
#include "CString.h"

class CLocRaw : public CByteArray
{
public:
    CLocRaw() = default;
    ~CLocRaw() override = default;

    // Drops a leading FF FE.
    void RemoveByteOrderMark();

    // The next line from the cursor, converted and without CR and LF; FALSE at the end of the data.
    // A line ends at CR LF, at LF or at a zero character; the last line needs no line end.
    BOOL ReadLine(CString& strLine);
    // The line nLine (0 = the first), read from the start of the data.
    BOOL ReadLine(int nLine, CString& strLine);

    void ResetCursor() { m_nCursor = -1; }

private:
    INT_PTR m_nCursor = -1;  // byte offset; -1 until the first read
};
