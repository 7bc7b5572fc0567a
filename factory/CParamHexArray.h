// Raw bytes (the MAC address) shown as hexadecimal digits without separators; read only.
#pragma once

#include "CParamValBase.h"

class CParamHexArray : public CParamValBase
{
public:
    CParamHexArray(LPCSTR name, LPCSTR note, int offset, int size) : CParamValBase(name, note, offset, size) {}
    ~CParamHexArray() override;

    CString GetValueText() const override;
    int GetType() const override { return 0; }
};
