// A one-byte number, 0 to 255.
#pragma once

#include "CParamValBase.h"

class CParamByte : public CParamValBase
{
public:
    CParamByte(LPCSTR name, LPCSTR note, int offset) : CParamValBase(name, note, offset, 1) {}
    ~CParamByte() override;

    CString GetValueText() const override;
    int GetType() const override { return 1; }
    CString GetNote() const override { return RangeNote(); }
    // Decimal, from GetMin to GetMax.
    BOOL SetValueText(LPCSTR text) override;
    DWORD GetMax() const override { return 255; }
    DWORD GetMin() const override { return 0; }

protected:
    // The byte stored for a value in range.
    virtual BYTE ToStored(long value) const { return BYTE(value); }
};
