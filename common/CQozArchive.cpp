/*
 * Holds only a setting's location. Copy and assignment copy the section and entry, and the base
 * answers 0 and FALSE for GetType and IsModified.
 */
#include "CQozArchive.h"

CQozArchive::CQozArchive(const CQozArchive& other)
    : m_strSection(other.m_strSection), m_strEntry(other.m_strEntry)
{
}

CQozArchive& CQozArchive::operator=(const CQozArchive& other)
{
    m_strSection = other.m_strSection;
    m_strEntry = other.m_strEntry;
    return *this;
}

CQozArchive::~CQozArchive() = default;

int CQozArchive::GetType() const
{
    return 0;
}

BOOL CQozArchive::IsModified() const
{
    return FALSE;
}

void CQozArchive::SetLocation(LPCSTR pszSection, LPCSTR pszEntry)
{
    m_strSection = pszSection;
    m_strEntry = pszEntry;
}
