// The text of a fixed-size field of a device block: up to its first zero byte, never past its size.
#pragma once

#include "CString.h"
#include "WinTypes.h"

inline CString FieldText(const BYTE* p, int size)
{
    int n = 0;
    while (n < size && p[n] != 0)
        n++;
    return CString(reinterpret_cast<LPCSTR>(p), n);
}
