// Where each flash block of a scanner starts and how long it is; a size of 0 ends the map.
#pragma once

#include "WinTypes.h"

class CFlashMap
{
public:
    virtual ~CFlashMap() = default;
    virtual DWORD GetBlockAddress(int index) = 0;
    virtual DWORD GetBlockSize(int index) = 0;
    virtual DWORD GetSpecialBlockAddress() = 0;
    virtual DWORD GetSpecialBlockSize() = 0;
    virtual BOOL IsInSpecialBlock(DWORD address) = 0;
};
