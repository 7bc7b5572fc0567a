// READ/WRITE(10) data types 0xB1 (device and wireless parameter blocks) and 0xB0 (network memory).
#include "SimParamBlocks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "SimDevice.h"
#include "SimRegistry.h"

namespace
{
// Store blob names; the two network halves are separate blobs.
const char kDeviceBlob[] = "params.device";
const char kLowerBlob[] = "netmem.lower";
const char kUpperBlob[] = "netmem.upper";
// The 0xB0 qualifier for the Wi-Fi confirmation, which is handled before AreaOf because that
// qualifier fails its mask check.
constexpr WORD kConfirmQualifier = 0x8000;

// One area a transfer reaches: a store blob and a window in it.
struct Area
{
    const char* blob;
    DWORD blobSize;
    DWORD offset;
    DWORD size;
};

// Maps the data type at CDB byte 2 and the qualifier word to an area. For example, 0xB0 with
// 0x0802 is the upper half at offset 16384. 0xB0 with 0x0004 fails the mask, as does any 0xB1
// qualifier other than 0x0080 and 0x0001, and those fail with 5/2400.
Area AreaOf(const SimCommand& cmd)
{
    const WORD q = WORD(cmd.CdbWord(4));
    if (cmd.Cdb(2) == 0xB1)
    {
        if (q == 0x0080)
            return {kDeviceBlob, kSimDeviceBlockSize, 0, kSimDeviceBlockSize};
        if (q == 0x0001)
            return {kUpperBlob, kSimNetworkHalfSize, 8192, kSimWirelessBlockSize};
    }
    else if ((q & ~0x0803) == 0)
        return {q & 0x0800 ? kUpperBlob : kLowerBlob, kSimNetworkHalfSize, DWORD(q & 3) * 8192, 8192};
    SimCommand::Fail(5, 0x2400);
}

// Copies the blob under the device lock and sizes it to the full block. A missing blob reads as
// zeros, and missing tail bytes are filled with zeros.
std::vector<BYTE> Blob(SimDevice& device, const char* name, DWORD size)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    const std::vector<BYTE>* blob = device.Store().FindBlob(name);
    std::vector<BYTE> out = blob ? *blob : std::vector<BYTE>();
    out.resize(size);
    return out;
}

void Put(SimDevice& device, const char* name, DWORD size, DWORD offset, const BYTE* data, DWORD n)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    // Offset + n stays within size, because callers check n against an area that fits inside its
    // blob.
    std::vector<BYTE>& blob = device.Store().EditBlob(name, size);
    blob.resize(size);
    std::memcpy(blob.data() + offset, data, n);
}

void ReadArea(SimCommand& cmd)
{
    const Area a = AreaOf(cmd);
    // A transfer length larger than the area fails; a shorter one is accepted.
    if (cmd.TransferLength() > a.size)
        SimCommand::Fail(5, 0x2400);
    const std::vector<BYTE> all = Blob(cmd.Device(), a.blob, a.blobSize);
    cmd.Return(all.data() + a.offset, a.size);
}

void WriteArea(SimCommand& cmd)
{
    if (cmd.Cdb(2) == 0xB0 && cmd.CdbWord(4) == kConfirmQualifier)
    {
        if (cmd.BufferLength() != 1)
            SimCommand::Fail(5, 0x2400);
        cmd.Device().Store().SetInt("wifi.confirmed", 1);
        return;
    }
    const Area a = AreaOf(cmd);
    const DWORD n = cmd.BufferLength();
    // A write must carry data out. A shorter buffer replaces only that many bytes from the start
    // of the area and keeps the rest.
    if (cmd.Direction() != SimDir::Out || n > a.size)
        SimCommand::Fail(5, 0x2400);
    Put(cmd.Device(), a.blob, a.blobSize, a.offset, cmd.Out(), n);
}

// Both data types share the same handlers, and AreaOf tells them apart by CDB byte 2.
const SimRegistrar s_readB1(SimTable::Read, 0xB1, &ReadArea);
const SimRegistrar s_writeB1(SimTable::Write, 0xB1, &WriteArea);
const SimRegistrar s_readB0(SimTable::Read, 0xB0, &ReadArea);
const SimRegistrar s_writeB0(SimTable::Write, 0xB0, &WriteArea);
} // namespace

std::vector<BYTE> SimDeviceBlock(SimDevice& device) { return Blob(device, kDeviceBlob, kSimDeviceBlockSize); }

std::vector<BYTE> SimWirelessBlock(SimDevice& device)
{
    std::vector<BYTE> upper = Blob(device, kUpperBlob, kSimNetworkHalfSize);
    // A slice of the upper half, so it always matches what 0xB0 qualifier 0x0801 moves.
    return std::vector<BYTE>(upper.begin() + 8192, upper.begin() + 8192 + kSimWirelessBlockSize);
}

std::vector<BYTE> SimNetworkMemory(SimDevice& device, bool upper)
{
    return Blob(device, upper ? kUpperBlob : kLowerBlob, kSimNetworkHalfSize);
}

void SimSetDeviceBlock(SimDevice& device, const std::vector<BYTE>& block)
{
    // Input longer than the block is cut off; shorter input leaves the bytes after it unchanged.
    Put(device, kDeviceBlob, kSimDeviceBlockSize, 0, block.data(),
        DWORD(std::min<size_t>(block.size(), kSimDeviceBlockSize)));
}

void SimSetNetworkMemory(SimDevice& device, bool upper, const std::vector<BYTE>& half)
{
    Put(device, upper ? kUpperBlob : kLowerBlob, kSimNetworkHalfSize, 0, half.data(),
        DWORD(std::min<size_t>(half.size(), kSimNetworkHalfSize)));
}
