// A heading row of a parameter block: no field of its own.
#pragma once

#include "CParamBase.h"

class CParamSection : public CParamBase
{
public:
    enum
    {
        TYPE = 99
    };
    explicit CParamSection(LPCSTR name, LPCSTR note = "") : CParamBase(name, note) {}
    ~CParamSection() override;

    CString GetValueText() const override;
    int GetType() const override { return TYPE; }
};
