// The simulated unit's memory as memory read and write (3B, 3C) see it.
//
// A sparse 32-bit address space of regions; multi-byte values are big-endian as the unit stores
// them. Regions: the flash map (its cells, read only: writes are ignored, flash is programmed
// with 2D), the RAM behind the EEPROM erase at 0x30018DE8-0x30018EE7 (plain RAM: the erase does
// not reach the EEPROM itself), the registers "SH PortB" (u16 at 0x05FFFFC2) and "Bypass Mode"
// (u16 at 0x0E000056), and the EEPROM lines at 0xFFF0B004 (SimEeprom.h). RAM and registers keep
// their values in the store. Any other address reads 0 and ignores writes, or, with
// SimMemoryState::unmappedFails, answers 5/2400. A read may move 1 byte to 2 MiB.
#pragma once

#include "WinTypes.h"

class SimDevice;

struct SimMemoryRegion
{
    DWORD base;
    DWORD size;
    // [address, address + n) lies inside the region.
    void (*read)(SimDevice& device, DWORD address, BYTE* out, DWORD n);
    void (*write)(SimDevice& device, DWORD address, const BYTE* in, DWORD n);
};

// Regions are added by the models that own them, with static objects.
struct SimMemoryRegistrar
{
    explicit SimMemoryRegistrar(const SimMemoryRegion& region);
};

struct SimMemoryState
{
    bool unmappedFails = false;
};

SimMemoryState& SimMemoryOf(SimDevice& device);

constexpr DWORD kSimMemoryMaxRead = 0x200000;
constexpr DWORD kSimEraseRamBase = 0x30018DE8;
constexpr DWORD kSimPortBRegister = 0x05FFFFC2;
constexpr DWORD kSimBypassRegister = 0x0E000056;

// Memory access as the commands do it; false when a byte is unmapped and unmapped addresses fail.
bool SimMemoryRead(SimDevice& device, DWORD address, BYTE* out, DWORD n);
bool SimMemoryWrite(SimDevice& device, DWORD address, const BYTE* in, DWORD n);
