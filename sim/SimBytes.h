// Big-endian field access for the simulated scanner's pages and blocks.
#pragma once

#include <vector>

#include "WinTypes.h"

inline DWORD SimGetBe(const BYTE* src, int width)
{
    DWORD value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | src[i];
    return value;
}

inline void SimPutBe(BYTE* dst, DWORD value, int width)
{
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        dst[i] = BYTE(value);
}

// Offsets past the end read as 0, as the device's own short blocks do.
inline DWORD SimGetBe(const std::vector<BYTE>& src, size_t offset, int width)
{
    DWORD value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | (offset + i < src.size() ? src[offset + i] : 0);
    return value;
}
