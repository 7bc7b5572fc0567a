/*
 * Shows a text field with FieldText over its size in bytes; empty when Field() gives NULL.
 */
#include "CParamAscii.h"

#include "FieldText.h"

CParamAscii::~CParamAscii() = default;

CString CParamAscii::GetValueText() const
{
    const BYTE* p = Field();
    if (!p)
        return CString();
    return FieldText(p, m_nSize);
}
