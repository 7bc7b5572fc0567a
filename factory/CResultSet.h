// The results of one run of the check wizard, shared by all of its pages: one "key=value" line per
// check ("Sensor Check.result=OK") and per detail of a check ("CMOS Check.LED 1.result=..."). Every
// operation holds the set's lock for its whole work, since workers write while the UI reads.
#pragma once

#include "CCriticalSection.h"
#include "CListT.h"
#include "CString.h"

class CResultSet : public CStringList, public CCriticalSection
{
public:
    CResultSet() : CStringList(10) {}

    void RemoveAllLocked();
    // Every line that starts with the prefix (case-sensitive); nothing for an empty prefix.
    void RemoveByPrefix(LPCSTR pszPrefix);
    // Replaces every line of the key, and those of its details, by "key.result=value".
    void AddCheckResult(LPCSTR pszKey, LPCSTR pszValue);
    // The value of the first "check.result=" line; empty when there is none.
    CString GetCheckResult(LPCSTR pszCheck);
    // FALSE when any line's value is "NG".
    BOOL HasNoNG();
    // All lines, each followed by "\n".
    CString JoinLines();

    // Splits at the first '='; FALSE when the line has none.
    static BOOL SplitKeyValue(const CString& line, CString& key, CString& value);
};
