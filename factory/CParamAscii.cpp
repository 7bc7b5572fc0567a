#include "CParamAscii.h"

CParamAscii::~CParamAscii() = default;

CString CParamAscii::GetValueText() const
{
    const BYTE* p = Field();
    if (!p)
        return CString();
    int n = 0;
    while (n < m_nSize && p[n])
        n++;
    return CString(reinterpret_cast<LPCSTR>(p), n);
}
