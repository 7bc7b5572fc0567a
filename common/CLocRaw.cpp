/*
 * Splits a UTF-16LE byte buffer into lines and converts each line to the ANSI code page. m_nCursor
 * keeps the read position between calls, so calls to ReadLine walk the data in order.
 */
#include "CLocRaw.h"

#include "Windows.h"

namespace
{
WCHAR UnitAt(const BYTE* p, INT_PTR i)
{
    return WCHAR(p[i] | (p[i + 1] << 8));
}
}  // namespace

void CLocRaw::RemoveByteOrderMark()
{
    if (GetSize() >= 2 && GetAt(0) == 0xFF && GetAt(1) == 0xFE)
        RemoveAt(0, 2);
}

BOOL CLocRaw::ReadLine(CString& strLine)
{
    strLine.Empty();
    if (m_nCursor < 0)
        m_nCursor = 0;
    // A trailing odd byte is no character.
    const INT_PTR nEnd = GetSize() & ~INT_PTR(1);
    // Clearing the low bit rounds the size down: 7 bytes give an end of 6, so the seventh byte is
    // never read.
    if (m_nCursor >= nEnd)
        return FALSE;

    const BYTE* p = GetData();
    INT_PTR nStart = m_nCursor;
    INT_PTR i = nStart;
    INT_PTR nLineEnd = 0;
    for (; i < nEnd; i += 2)
    {
        WCHAR ch = UnitAt(p, i);
        if (ch == u'\r' && i + 2 < nEnd && UnitAt(p, i + 2) == u'\n')
        {
            // CR LF consumes four bytes. A lone CR does not end the line and is dropped in the
            // copy below.
            nLineEnd = 4;
            break;
        }
        if (ch == u'\n' || ch == 0)
        {
            nLineEnd = 2;
            break;
        }
    }
    // When the data runs out without a line end, nLineEnd stays 0 and the cursor lands on nEnd, so
    // the next call returns FALSE.
    m_nCursor = i + nLineEnd;

    std::u16string wide;
    wide.reserve(size_t((i - nStart) / 2));
    for (INT_PTR j = nStart; j < i; j += 2)
    {
        WCHAR ch = UnitAt(p, j);
        if (ch != u'\r')
            wide.push_back(ch);
    }
    if (wide.empty())
        return TRUE;
    int nBytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), NULL, 0, NULL, NULL);
    if (nBytes <= 0)
        return TRUE;
    LPSTR pszOut = strLine.GetBufferSetLength(nBytes);
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), pszOut, nBytes, NULL, NULL);
    strLine.ReleaseBuffer(nBytes);
    return TRUE;
}

BOOL CLocRaw::ReadLine(int nLine, CString& strLine)
{
    m_nCursor = 0;
    for (int i = 0; i < nLine; ++i)
        if (!ReadLine(strLine))
            return FALSE;
    return ReadLine(strLine);
}
