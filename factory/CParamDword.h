// A 4-byte number, shown as the unsigned big-endian value of the field; read only.
#pragma once

#include "CParamValBase.h"

class CParamDword : public CParamValBase
{
public:
    CParamDword(LPCSTR name, LPCSTR note, int offset) : CParamValBase(name, note, offset, 4) {}
    ~CParamDword() override;

    CString GetValueText() const override;
    int GetType() const override { return 4; }
    CString GetNote() const override { return RangeNote(); }
    DWORD GetMax() const override { return 0xFFFFFFFFu; }
    DWORD GetMin() const override { return 0; }
};
