/*
 * A text setting whose CString base holds the current value, with the value as read in
 * m_strStored. It counts as modified when the two differ byte for byte.
 */
#include "CQozArchiveString.h"

CQozArchiveString::CQozArchiveString(LPCSTR pszStored) : m_strStored(pszStored) {}

CQozArchiveString::CQozArchiveString(LPCSTR pszValue, LPCSTR pszStored)
    : CString(pszValue), m_strStored(pszStored)
{
}

CQozArchiveString& CQozArchiveString::operator=(const CQozArchiveString& other)
{
    CQozArchive::operator=(other);
    // The two bases are assigned separately: the location first, then the current text.
    CString::operator=(static_cast<const CString&>(other));
    m_strStored = other.m_strStored;
    return *this;
}

CQozArchiveString& CQozArchiveString::operator=(LPCSTR pszValue)
{
    // Only the current value changes; the location and the value as read stay.
    CString::operator=(pszValue);
    return *this;
}

CQozArchiveString& CQozArchiveString::operator=(const CString& strValue)
{
    CString::operator=(strValue);
    return *this;
}

CQozArchiveString::~CQozArchiveString() = default;

int CQozArchiveString::GetType() const
{
    return 2;
}

BOOL CQozArchiveString::IsModified() const
{
    return static_cast<const CString&>(*this).Str() != m_strStored.Str();
}
