/*
 * Writes each field byte as two upper-case hex digits, so bytes 0A 1B FF give "0A1BFF"; with no
 * field the text is empty.
 */
#include "CParamHexArray.h"

CParamHexArray::~CParamHexArray() = default;

CString CParamHexArray::GetValueText() const
{
    const BYTE* p = Field();
    CString text;
    for (int i = 0; p && i < m_nSize; i++)
        text.AppendFormat("%02X", p[i]);
    return text;
}
