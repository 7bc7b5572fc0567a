/*
 * Shows one byte in decimal and parses decimal text back, checked against GetMin and GetMax before
 * ToStored.
 */
#include "CParamByte.h"

#include <cerrno>
#include <cstdlib>

CParamByte::~CParamByte() = default;

CString CParamByte::GetValueText() const
{
    const BYTE* p = Field();
    CString text;
    if (p)
        text.Format("%d", p[0]);
    return text;
}

BOOL CParamByte::SetValueText(LPCSTR text)
{
    BYTE* p = Field();
    if (!p || !text || !*text)
        return FALSE;
    char* end = NULL;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // A non-NUL *end refuses trailing text such as "12x"; errno catches values past the range of
    // long.
    if (errno || *end || value < long(GetMin()) || value > long(GetMax()))
        return FALSE;
    p[0] = ToStored(value);
    return TRUE;
}
