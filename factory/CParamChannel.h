// A radio channel: stored as the channel minus 1, shown as "<n>ch".
#pragma once

#include "CParamByte.h"

class CParamChannel : public CParamByte
{
public:
    CParamChannel(LPCSTR name, LPCSTR note, int offset) : CParamByte(name, note, offset) {}
    ~CParamChannel() override;

    CString GetValueText() const override;
    int GetType() const override { return 0; }
    DWORD GetMax() const override { return 13; }
    DWORD GetMin() const override { return 1; }

protected:
    BYTE ToStored(long value) const override { return BYTE(value - 1); }
};
