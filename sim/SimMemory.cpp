// Memory read and write (3B, 3C) of the simulated unit.
#include "SimMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "SimDevice.h"
#include "SimFlash.h"
#include "SimRegistry.h"

namespace
{
std::vector<SimMemoryRegion>& Regions()
{
    // The list is built on first use, so registrars that run during static initialisation find it
    // ready.
    static std::vector<SimMemoryRegion> regions;
    return regions;
}

// The region that holds the address, or NULL.
const SimMemoryRegion* RegionAt(DWORD address)
{
    // Regions are searched in the order they were added; the first that holds the address answers.
    for (const SimMemoryRegion& r : Regions())
        if (address >= r.base && address - r.base < r.size)
            return &r;
    return nullptr;
}

// How many bytes from address up to the next region start (or the end of the space).
DWORD GapFrom(DWORD address, DWORD n)
{
    DWORD gap = n;
    // The nearest region start above the address, capped at n, bounds one unmapped stretch.
    for (const SimMemoryRegion& r : Regions())
        if (r.base > address && r.base - address < gap)
            gap = r.base - address;
    return gap;
}

// Walks [address, address + n) region by region; false at an unmapped byte when those fail.
template <class Visit> bool Walk(SimDevice& device, DWORD address, DWORD n, Visit visit)
{
    // With unmappedFails set, the walk stops at the first unmapped byte, after the visitor has
    // already run for the pieces before it.
    const bool strict = SimMemoryOf(device).unmappedFails;
    DWORD done = 0;
    while (done < n)
    {
        const DWORD at = address + done; // wraps at 4 GiB as the unit's address bus does
        const SimMemoryRegion* r = RegionAt(at);
        DWORD take;
        if (r)
            take = std::min(n - done, r->size - (at - r->base));
        else
        {
            if (strict)
                return false;
            // Unmapped bytes are skipped up to the next region start: 0x20 bytes from 0x0000BFF0
            // give 0x10 unmapped bytes first, then block 0 from 0x0000C000.
            take = std::max<DWORD>(1, GapFrom(at, n - done));
        }
        visit(r, at, done, take);
        done += take;
    }
    return true;
}

std::string CellName(DWORD base)
{
    char name[24];
    // Each RAM region's cells live in the store under its base, written as eight hex digits.
    std::snprintf(name, sizeof name, "memory.%08X", base);
    return name;
}

template <DWORD Base, DWORD Size> struct RamCells
{
    static void Read(SimDevice& device, DWORD address, BYTE* out, DWORD n)
    {
        const DWORD offset = address - Base;
        const std::vector<BYTE>* cells = device.Store().FindBlob(CellName(Base));
        // Cells that were never written read as 0.
        for (DWORD i = 0; i < n; ++i)
            out[i] = cells && offset + i < cells->size() ? (*cells)[offset + i] : 0;
    }
    static void Write(SimDevice& device, DWORD address, const BYTE* in, DWORD n)
    {
        std::vector<BYTE>& cells = device.Store().EditBlob(CellName(Base), Size);
        // The blob is kept at the region's full size, so any offset Walk hands in lies inside it.
        cells.resize(Size);
        std::memcpy(cells.data() + (address - Base), in, n);
    }
    static SimMemoryRegion Region() { return {Base, Size, &Read, &Write}; }
};

void ReadFlashCells(SimDevice& device, DWORD address, BYTE* out, DWORD n)
{
    // Walk hands in only ranges inside one block, and those lie inside the flash map.
    SimFlashRead(device, address, out, n);
}

// Flash is programmed with 2D only.
void IgnoreWrite(SimDevice&, DWORD, const BYTE*, DWORD) {}

// One region per flash block: the gaps of the map are unmapped memory.
const bool s_flashRegions = []
{
    // There is one region per flash block, so 3B sees the same cells as 2E, and 3C into flash
    // changes nothing.
    for (const SimFlashBlock& b : SimFlashMap())
        Regions().push_back({b.start, b.size, &ReadFlashCells, &IgnoreWrite});
    return true;
}();
const SimMemoryRegistrar s_eraseRam(RamCells<kSimEraseRamBase, 256>::Region());
const SimMemoryRegistrar s_portB(RamCells<kSimPortBRegister, 2>::Region());
const SimMemoryRegistrar s_bypass(RamCells<kSimBypassRegister, 2>::Region());

void MemoryRead(SimCommand& cmd)
{
    const DWORD n = cmd.TransferLength();
    if (cmd.Direction() != SimDir::In || n > kSimMemoryMaxRead)
        SimCommand::Fail(5, 0x2400);
    // Reads above kSimMemoryMaxRead answer 5/2400; the host's buffer can cut a read short.
    std::vector<BYTE> data(std::min(n, cmd.BufferLength()));
    if (!SimMemoryRead(cmd.Device(), cmd.CdbDWord(2), data.data(), DWORD(data.size())))
        SimCommand::Fail(5, 0x2400);
    cmd.Return(data.data(), DWORD(data.size()));
}

void MemoryWrite(SimCommand& cmd)
{
    if (cmd.Direction() != SimDir::Out)
        SimCommand::Fail(5, 0x2400);
    // The length written is the data the host sent, not the CDB's transfer length.
    if (!SimMemoryWrite(cmd.Device(), cmd.CdbDWord(2), cmd.Out(), cmd.BufferLength()))
        SimCommand::Fail(5, 0x2400);
}

const SimRegistrar s_memoryRead(SimTable::Opcode, 0x3B, &MemoryRead, SIM_IN_BOOT);
const SimRegistrar s_memoryWrite(SimTable::Opcode, 0x3C, &MemoryWrite, SIM_IN_BOOT);
} // namespace

// Registering appends, so a region added after an overlapping one is found only where the earlier
// one does not reach.
SimMemoryRegistrar::SimMemoryRegistrar(const SimMemoryRegion& region) { Regions().push_back(region); }

SimMemoryState& SimMemoryOf(SimDevice& device) { return device.Component<SimMemoryState>(); }

bool SimMemoryRead(SimDevice& device, DWORD address, BYTE* out, DWORD n)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    return Walk(device, address, n,
                [&](const SimMemoryRegion* r, DWORD at, DWORD done, DWORD take)
                {
                    // When unmapped bytes do not fail, they read as 0.
                    if (r)
                        r->read(device, at, out + done, take);
                    else
                        std::memset(out + done, 0, take);
                });
}

bool SimMemoryWrite(SimDevice& device, DWORD address, const BYTE* in, DWORD n)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    // A write that touches an unmapped byte changes nothing when those fail.
    if (SimMemoryOf(device).unmappedFails && !Walk(device, address, n, [](auto...) {}))
        return false;
    // Without unmappedFails, unmapped bytes are passed over and the mapped ones still take their
    // data.
    return Walk(device, address, n,
                [&](const SimMemoryRegion* r, DWORD at, DWORD done, DWORD take)
                {
                    if (r)
                        r->write(device, at, in + done, take);
                });
}
