// The simulated unit's flash memory.
//
// The map is the unit's own table (blocks 0-34 as the firmware lays them out; block 7 at
// 0x10060000 is the special block that holds the firmware image). Each block is kept in the store
// as "flash.<index>" once it has been touched; an untouched block reads as a factory unit's: erased
// (0xFF), except the special block, which holds a valid firmware image (SimFirmware.h).
// - Erase (2C): only at a block start, else 5/2400; the whole block becomes 0xFF.
// - Write (2D): a piece must lie within one block, else 5/2400; the data is ANDed into the cells,
//   as real flash programs only 1 to 0, so a block written without an erase comes out corrupted.
// - Read (2E): any range inside the map (blocks 1-20 are contiguous); outside it 5/2400.
// - In normal mode 2C and 2D answer 5/2C00 unless the boot program runs or FF 66 switched in place
//   (SimFlashState::refuseInNormalMode turns that off).
// The same cells are visible through memory read (3B).
#pragma once

#include <vector>

#include "WinTypes.h"

class SimDevice;

struct SimFlashBlock
{
    DWORD start;
    DWORD size;
};

// The 35 blocks of the map, by index.
const std::vector<SimFlashBlock>& SimFlashMap();
constexpr int kSimSpecialBlock = 7;
// The index of the block that holds the address, or -1.
int SimFlashBlockAt(DWORD address);

struct SimFlashState
{
    bool refuseInNormalMode = true;
    // Faults: erase answers GOOD but changes nothing; reads answer the cells as they were when
    // the fault was set (by block index).
    bool eraseIgnored = false;
    std::vector<std::vector<BYTE>> staleBlocks;
};

SimFlashState& SimFlashOf(SimDevice& device);

// The block's cells as the unit holds them now (a copy).
std::vector<BYTE> SimFlashBlockBytes(SimDevice& device, int index);
// Replaces a block's cells (tests set up a unit; size must match the block).
void SimSetFlashBlock(SimDevice& device, int index, const std::vector<BYTE>& bytes);
// Copies n flash bytes from address into out; false when a byte lies outside the map.
bool SimFlashRead(SimDevice& device, DWORD address, BYTE* out, DWORD n);
// Freezes what flash reads answer for every block (the stale-read fault); false thaws them.
void SimFlashFreezeReads(SimDevice& device, bool freeze);
