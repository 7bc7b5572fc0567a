/*
 * Maps block indexes 0 to 34 to fixed flash addresses and sizes through one lookup. Any other
 * index gets size 0, which ends the map. Block 7 serves as the special block for the special-block
 * queries.
 */
#include "CHolmiFlash.h"

namespace
{
const int kSpecialBlock = 7;

struct Block
{
    DWORD address;
    DWORD size;
};

Block BlockOf(int index)
{
    if (index == 0)
        return {0x0000C000, 0x4000};
    // Example: index 3 starts at 0x10020000 and is 0x10000 bytes long.
    if (index >= 1 && index <= 15)
        return {0x10000000 + DWORD(index - 1) * 0x10000, 0x10000};
    switch (index)
    {
    case 16: return {0x100F0000, 0x8000};
    case 17: return {0x100F8000, 0x2000};
    case 18: return {0x100FA000, 0x2000};
    case 19: return {0x100FC000, 0x4000};
    case 20: return {0x10100000, 0x10000};
    case 29: return {0x40008000, 0x8000};
    case 34: return {0x60000000, 0x200000};
    default: break;
    }
    // Blocks 21 to 28 lie 0x1000 apart from 0x40000000; block 28 ends at 0x40008000, where block
    // 29 starts.
    if (index >= 21 && index <= 28)
        return {0x40000000 + DWORD(index - 21) * 0x1000, 0x1000};
    if (index >= 30 && index <= 33)
        return {0x40010000 + DWORD(index - 30) * 0x10000, 0x10000};
    return {0, 0};
}
} // namespace

DWORD CHolmiFlash::GetBlockAddress(int index)
{
    // Size 0 marks an index off the map, so the address is never taken from the {0, 0} fallback.
    if (GetBlockSize(index) == 0)
        throw 0;
    return BlockOf(index).address;
}

DWORD CHolmiFlash::GetBlockSize(int index) { return BlockOf(index).size; }

DWORD CHolmiFlash::GetSpecialBlockAddress() { return BlockOf(kSpecialBlock).address; }

DWORD CHolmiFlash::GetSpecialBlockSize() { return BlockOf(kSpecialBlock).size; }

BOOL CHolmiFlash::IsInSpecialBlock(DWORD address)
{
    const DWORD start = GetSpecialBlockAddress();
    // Comparing the offset avoids overflow at the top of the range; block 7 covers 0x10060000 up
    // to 0x1006FFFF.
    return address >= start && address - start < GetSpecialBlockSize();
}
