/*
 * Keeps a number's current value beside the value as read, and counts the setting as modified
 * whenever the two differ.
 */
#include "CQozArchiveLong.h"

CQozArchiveLong::CQozArchiveLong(LONG nStored) : m_nStored(nStored) {}

CQozArchiveLong::CQozArchiveLong(LONG nValue, LONG nStored) : m_nValue(nValue), m_nStored(nStored) {}

CQozArchiveLong& CQozArchiveLong::operator=(const CQozArchiveLong& other)
{
    // The location is copied through the base, so both parts follow other.
    CQozArchive::operator=(other);
    m_nValue = other.m_nValue;
    m_nStored = other.m_nStored;
    return *this;
}

CQozArchiveLong::~CQozArchiveLong() = default;

int CQozArchiveLong::GetType() const
{
    return 1;
}

BOOL CQozArchiveLong::IsModified() const
{
    return m_nValue != m_nStored;
}
