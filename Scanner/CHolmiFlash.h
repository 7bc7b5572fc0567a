// The flash map of the served scanner.
#pragma once

#include "CFlashMap.h"

class CHolmiFlash : public CFlashMap
{
public:
    // Throws the integer 0 for an index outside the map.
    DWORD GetBlockAddress(int index) override;
    DWORD GetBlockSize(int index) override;
    DWORD GetSpecialBlockAddress() override;
    DWORD GetSpecialBlockSize() override;
    BOOL IsInSpecialBlock(DWORD address) override;
};
