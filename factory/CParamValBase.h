// A row with a field of the block: its offset and size.
#pragma once

#include "CParamBase.h"

class CParamValBase : public CParamBase
{
public:
    CParamValBase(LPCSTR name, LPCSTR note, int offset, int size);
    ~CParamValBase() override;

    int GetOffset() const { return m_nOffset; }
    int GetSize() const { return m_nSize; }
    virtual DWORD GetMax() const { return 0; }
    virtual DWORD GetMin() const { return 0; }

protected:
    // The field's bytes; NULL while the item points at no block or the field lies outside it.
    BYTE* Field() const;
    // The note, or "min - max" when the note is empty.
    CString RangeNote() const;

    int m_nOffset;
    int m_nSize;
};
