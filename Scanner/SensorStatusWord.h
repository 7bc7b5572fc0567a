// The sensor status block's first four bytes as one word, the first byte highest; bytes the block
// lacks count as 0.
#pragma once

#include "CArrayT.h"
#include "WinTypes.h"

inline DWORD SensorStatusWord(const CByteArray& block)
{
    DWORD word = 0;
    for (INT_PTR i = 0; i < 4; ++i)
        word = word << 8 | (i < block.GetSize() ? block[i] : 0);
    return word;
}
