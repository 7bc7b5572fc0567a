// A text field: its bytes up to the first NUL, at most the field's size; read only.
#pragma once

#include "CParamValBase.h"

class CParamAscii : public CParamValBase
{
public:
    CParamAscii(LPCSTR name, LPCSTR note, int offset, int size) : CParamValBase(name, note, offset, size) {}
    ~CParamAscii() override;

    CString GetValueText() const override;
    int GetType() const override { return 0; }
};
