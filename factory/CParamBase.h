// One row of a wireless parameter block: a name, a note and the block's bytes to show it from.
#pragma once

#include "CString.h"
#include "WinTypes.h"

class CParamBase
{
public:
    CParamBase(LPCSTR name, LPCSTR note);
    virtual ~CParamBase();
    CParamBase(const CParamBase&) = delete;
    CParamBase& operator=(const CParamBase&) = delete;

    // The owner points the item at its block before each use.
    void SetBlock(BYTE* block, int size)
    {
        m_pBlock = block;
        m_nBlockSize = size;
    }

    virtual CString GetName() const;
    virtual CString GetValueText() const = 0;
    virtual int GetType() const = 0;
    virtual CString GetNote() const;
    // FALSE when the text is not a value of the item; nothing is stored then.
    virtual BOOL SetValueText(LPCSTR text);

protected:
    CString m_strName;
    CString m_strNote;
    BYTE* m_pBlock;
    int m_nBlockSize;
};
