/*
 * Keeps name and note; the block stays NULL until SetBlock, and the base refuses every write.
 */
#include "CParamBase.h"

CParamBase::CParamBase(LPCSTR name, LPCSTR note) : m_strName(name), m_strNote(note), m_pBlock(NULL), m_nBlockSize(0)
{
}

CParamBase::~CParamBase() = default;

CString CParamBase::GetName() const { return m_strName; }

CString CParamBase::GetNote() const { return m_strNote; }

BOOL CParamBase::SetValueText(LPCSTR) { return FALSE; }
