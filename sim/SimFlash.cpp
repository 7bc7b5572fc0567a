// Flash erase, write and read (2C, 2D, 2E) of the simulated unit.
#include "SimFlash.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "SimDevice.h"
#include "SimFirmware.h"
#include "SimRegistry.h"

namespace
{
std::vector<SimFlashBlock> MakeMap()
{
    std::vector<SimFlashBlock> map;
    // Block 0 stands alone. Blocks 1-20 follow each other without gaps (block 16 starts at
    // 0x10000000 + 15 x 0x10000 = 0x100F0000), and so do blocks 21-33. Block 34 is 2 MiB at
    // 0x60000000, which makes 35 entries in all.
    map.push_back({0x0000C000, 0x4000});
    for (DWORD i = 1; i <= 15; ++i)
        map.push_back({0x10000000 + (i - 1) * 0x10000, 0x10000});
    map.push_back({0x100F0000, 0x8000});
    map.push_back({0x100F8000, 0x2000});
    map.push_back({0x100FA000, 0x2000});
    map.push_back({0x100FC000, 0x4000});
    map.push_back({0x10100000, 0x10000});
    for (DWORD i = 21; i <= 28; ++i)
        map.push_back({0x40000000 + (i - 21) * 0x1000, 0x1000});
    map.push_back({0x40008000, 0x8000});
    for (DWORD i = 30; i <= 33; ++i)
        map.push_back({0x40010000 + (i - 30) * 0x10000, 0x10000});
    map.push_back({0x60000000, 0x200000});
    return map;
}

std::string BlobName(int index) { return "flash." + std::to_string(index); }

// The block's cells in the store, made from the factory contents on first change.
std::vector<BYTE>& EditBlock(SimDevice& device, int index)
{
    const DWORD size = SimFlashMap()[size_t(index)].size;
    // Only a block with no stored cells is seeded from its factory contents; a stored blob of
    // another size is kept and then cut or padded with 0xFF.
    if (!device.Store().FindBlob(BlobName(index)))
    {
        std::vector<BYTE> factory = SimFlashBlockBytes(device, index);
        device.Store().EditBlob(BlobName(index)) = std::move(factory);
    }
    std::vector<BYTE>& blob = device.Store().EditBlob(BlobName(index));
    blob.resize(size, 0xFF);
    return blob;
}

// The block's cells without copying; factory contents are built into scratch.
const BYTE* BlockCells(SimDevice& device, int index, std::vector<BYTE>& scratch)
{
    const SimFlashState& state = SimFlashOf(device);
    // Reads answer the frozen copy while the stale-read fault holds, else the stored cells when
    // their size is the block's, else factory contents built into scratch, which the returned
    // pointer then depends on.
    if (size_t(index) < state.staleBlocks.size() && !state.staleBlocks[size_t(index)].empty())
        return state.staleBlocks[size_t(index)].data();
    const std::vector<BYTE>* blob = device.Store().FindBlob(BlobName(index));
    if (blob && blob->size() == SimFlashMap()[size_t(index)].size)
        return blob->data();
    scratch = SimFlashBlockBytes(device, index);
    return scratch.data();
}

void RequireWritable(SimCommand& cmd)
{
    SimDevice& dev = cmd.Device();
    // The command is refused only while the normal firmware runs and no FF 66 switch in place is
    // pending (boot.changed).
    if (SimFlashOf(dev).refuseInNormalMode && !dev.InBootMode() && !dev.Store().GetInt("boot.changed"))
        SimCommand::Fail(5, 0x2C00);
}

void Erase(SimCommand& cmd)
{
    const DWORD address = cmd.CdbDWord(2);
    const int index = SimFlashBlockAt(address);
    // Only the exact start of a block, with no data phase, is erased; an address inside a block
    // answers 5/2400.
    if (index < 0 || SimFlashMap()[size_t(index)].start != address || cmd.TransferLength() != 0)
        SimCommand::Fail(5, 0x2400);
    RequireWritable(cmd);
    // The ignored-erase fault answers GOOD and keeps the old data, so later writes AND into it.
    if (SimFlashOf(cmd.Device()).eraseIgnored)
        return;
    std::vector<BYTE>& cells = EditBlock(cmd.Device(), index);
    std::fill(cells.begin(), cells.end(), 0xFF);
}

void Write(SimCommand& cmd)
{
    const DWORD address = cmd.CdbDWord(2);
    const DWORD n = cmd.TransferLength();
    const int index = SimFlashBlockAt(address);
    if (cmd.Direction() != SimDir::Out || n == 0 || index < 0)
        SimCommand::Fail(5, 0x2400);
    const SimFlashBlock& block = SimFlashMap()[size_t(index)];
    // A piece may not pass its block's end: in block 7 (0x10000 bytes), 0x20 bytes at 0x1006FFF0
    // give 0xFFF0 + 0x20 = 0x10010, which answers 5/2400.
    if (address - block.start + n > block.size)
        SimCommand::Fail(5, 0x2400);
    RequireWritable(cmd);
    std::vector<BYTE>& cells = EditBlock(cmd.Device(), index);
    const BYTE* data = cmd.Out();
    BYTE* cell = cells.data() + (address - block.start);
    // ANDing programs only 1 to 0: 0x0F written over a cell holding 0xF0 leaves 0x00.
    for (DWORD i = 0; i < n; ++i)
        cell[i] &= data[i];
}

void Read(SimCommand& cmd)
{
    // The host's buffer can cut the read short.
    const DWORD n = std::min(cmd.TransferLength(), cmd.BufferLength());
    if (cmd.Direction() != SimDir::In)
        SimCommand::Fail(5, 0x2400);
    std::vector<BYTE> data(n);
    if (!SimFlashRead(cmd.Device(), cmd.CdbDWord(2), data.data(), n))
        SimCommand::Fail(5, 0x2400);
    cmd.Return(data.data(), n);
}

const SimRegistrar s_erase(SimTable::Opcode, 0x2C, &Erase, SIM_IN_BOOT);
const SimRegistrar s_write(SimTable::Opcode, 0x2D, &Write, SIM_IN_BOOT);
const SimRegistrar s_read(SimTable::Opcode, 0x2E, &Read, SIM_IN_BOOT);
} // namespace

const std::vector<SimFlashBlock>& SimFlashMap()
{
    static const std::vector<SimFlashBlock> map = MakeMap();
    return map;
}

int SimFlashBlockAt(DWORD address)
{
    const std::vector<SimFlashBlock>& map = SimFlashMap();
    for (size_t i = 0; i < map.size(); ++i)
        if (address >= map[i].start && address - map[i].start < map[i].size)
            return int(i);
    return -1;
}

SimFlashState& SimFlashOf(SimDevice& device) { return device.Component<SimFlashState>(); }

std::vector<BYTE> SimFlashBlockBytes(SimDevice& device, int index)
{
    // The lock is recursive so that callers already holding the device mutex, as SimFlashRead
    // does, can call in again.
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    const SimFlashBlock& block = SimFlashMap().at(size_t(index));
    const std::vector<BYTE>* blob = device.Store().FindBlob(BlobName(index));
    if (blob && blob->size() == block.size)
        return *blob;
    // A block with no stored cells of its size reads as factory contents: a fresh valid image for
    // the special block, 0xFF everywhere else.
    if (index == kSimSpecialBlock)
        return SimMakeFirmwareImage();
    return std::vector<BYTE>(block.size, 0xFF);
}

void SimSetFlashBlock(SimDevice& device, int index, const std::vector<BYTE>& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    if (bytes.size() != SimFlashMap().at(size_t(index)).size)
        return;
    device.Store().EditBlob(BlobName(index)) = bytes;
}

bool SimFlashRead(SimDevice& device, DWORD address, BYTE* out, DWORD n)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    std::vector<BYTE> scratch;
    while (n)
    {
        const int index = SimFlashBlockAt(address);
        if (index < 0)
            return false;
        const SimFlashBlock& block = SimFlashMap()[size_t(index)];
        const DWORD offset = address - block.start;
        // Each pass stops at a block's end: 0x20 bytes from 0x100FFFF0 take 0x10 from block 19 and
        // 0x10 from block 20. An address in a gap of the map answers false, with the bytes before
        // it already copied.
        const DWORD take = std::min(n, block.size - offset);
        std::memcpy(out, BlockCells(device, index, scratch) + offset, take);
        out += take;
        address += take;
        n -= take;
    }
    return true;
}

void SimFlashFreezeReads(SimDevice& device, bool freeze)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimFlashState& state = SimFlashOf(device);
    // Clearing first gives each freeze a fresh copy. The copies come from the stored cells, so
    // writes made while frozen show again once reads are thawed.
    state.staleBlocks.clear();
    if (!freeze)
        return;
    for (size_t i = 0; i < SimFlashMap().size(); ++i)
        state.staleBlocks.push_back(SimFlashBlockBytes(device, int(i)));
}
