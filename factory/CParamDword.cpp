/*
 * Joins the four field bytes into one unsigned big-endian number, so bytes 00 00 01 02 show "258";
 * with no field the text is empty.
 */
#include "CParamDword.h"

CParamDword::~CParamDword() = default;

CString CParamDword::GetValueText() const
{
    const BYTE* p = Field();
    CString text;
    if (p)
        text.Format("%u", unsigned(DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]));
    return text;
}
