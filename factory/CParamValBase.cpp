/*
 * Finds a row's field inside the block the item points at, and builds the row's default range note
 * from its limits.
 */
#include "CParamValBase.h"

CParamValBase::CParamValBase(LPCSTR name, LPCSTR note, int offset, int size)
    : CParamBase(name, note), m_nOffset(offset), m_nSize(size)
{
}

CParamValBase::~CParamValBase() = default;

BYTE* CParamValBase::Field() const
{
    // The field must lie wholly inside the block: offset 10 with size 4 needs a block of at least
    // 14 bytes.
    if (!m_pBlock || m_nOffset < 0 || m_nSize < 0 || m_nOffset + m_nSize > m_nBlockSize)
        return NULL;
    return m_pBlock + m_nOffset;
}

CString CParamValBase::RangeNote() const
{
    // A given note wins; otherwise a channel row, for example, reads "1 - 13".
    if (!m_strNote.IsEmpty())
        return m_strNote;
    CString note;
    note.Format("%u - %u", unsigned(GetMin()), unsigned(GetMax()));
    return note;
}
