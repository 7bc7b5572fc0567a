/*
 * Keeps the wizard's result lines; each method holds the set's own lock for its whole walk over
 * them, and AddCheckResult clears a check's earlier lines through RemoveByPrefix before appending.
 */
#include "CResultSet.h"

#include <cstring>

#include "CCritSectionLock.h"

void CResultSet::RemoveAllLocked()
{
    CCriticalSectionLock lock(*this);
    RemoveAll();
}

void CResultSet::RemoveByPrefix(LPCSTR pszPrefix)
{
    if (!pszPrefix || !*pszPrefix)
        return;
    const size_t n = std::strlen(pszPrefix);
    CCriticalSectionLock lock(*this);
    // GetNext has already moved pos past the line, so removing the node at the saved position
    // leaves the walk intact; line is not used after the removal.
    for (POSITION pos = GetHeadPosition(); pos;)
    {
        const POSITION at = pos;
        const CString& line = GetNext(pos);
        if (std::strncmp(line, pszPrefix, n) == 0)
            RemoveAt(at);
    }
}

void CResultSet::AddCheckResult(LPCSTR pszKey, LPCSTR pszValue)
{
    CCriticalSectionLock lock(*this);
    // The prefix is the bare key, so "Sensor Check" also drops "Sensor Check.Foo.result=NG"; an
    // empty key removes nothing and appends ".result=value".
    RemoveByPrefix(pszKey);
    AddTail(CString(pszKey) + ".result=" + pszValue);
}

CString CResultSet::GetCheckResult(LPCSTR pszCheck)
{
    const CString head = CString(pszCheck) + ".result=";
    CCriticalSectionLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;)
    {
        const CString& line = GetNext(pos);
        if (std::strncmp(line, head, size_t(head.GetLength())) == 0)
            return line.Mid(head.GetLength());
    }
    return CString();
}

BOOL CResultSet::HasNoNG()
{
    CCriticalSectionLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;)
    {
        CString key, value;
        // Only the text after the first '=' is compared: "X.result=NG" counts, a line without '='
        // is skipped.
        if (SplitKeyValue(GetNext(pos), key, value) && value == "NG")
            return FALSE;
    }
    return TRUE;
}

CString CResultSet::JoinLines()
{
    CString text;
    CCriticalSectionLock lock(*this);
    for (POSITION pos = GetHeadPosition(); pos;)
        text += GetNext(pos) + "\n";
    return text;
}

BOOL CResultSet::SplitKeyValue(const CString& line, CString& key, CString& value)
{
    const int at = line.Find('=');
    if (at < 0)
        return FALSE;
    key = line.Left(at);
    value = line.Mid(at + 1);
    return TRUE;
}
