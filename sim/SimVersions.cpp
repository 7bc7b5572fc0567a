// FF CF: the device version list. (FF A0's module versions are served by the wireless module.)
#include "SimVersions.h"

#include <algorithm>
#include <cstring>

#include "SimDevice.h"
#include "SimRegistry.h"

namespace
{
const char kDeviceBlob[] = "versions.device";
const char kModuleBlob[] = "versions.module";
// Each device entry is 24 bytes (a 16-byte name, then 8 bytes of version). Each module entry is 64
// bytes, split 32 and 32.
constexpr size_t kDeviceName = 16, kDeviceEntry = 24;
constexpr size_t kModuleName = 32, kModuleEntry = 64;

// The output starts zeroed, and each string is cut to its field. A shorter string stays
// NUL-padded; a string that fills its field has no NUL. Example: "MAIN" fills bytes 0-3 of the
// entry and leaves bytes 4-15 zero.
std::vector<BYTE> Pack(const std::vector<SimVersionEntry>& list, size_t nameSize, size_t entrySize)
{
    std::vector<BYTE> out(list.size() * entrySize);
    for (size_t i = 0; i < list.size(); ++i)
    {
        BYTE* e = out.data() + i * entrySize;
        std::memcpy(e, list[i].name.data(), std::min(list[i].name.size(), nameSize));
        std::memcpy(e + nameSize, list[i].version.data(), std::min(list[i].version.size(), entrySize - nameSize));
    }
    return out;
}

// Reads up to n bytes and stops at the first NUL. A full field with no NUL still comes back as all
// n characters.
std::string Field(const BYTE* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)); }

std::vector<SimVersionEntry> Unpack(const std::vector<BYTE>& packed, size_t nameSize, size_t entrySize)
{
    std::vector<SimVersionEntry> list;
    // A trailing piece shorter than one entry is ignored.
    for (size_t at = 0; at + entrySize <= packed.size(); at += entrySize)
        list.push_back({Field(&packed[at], nameSize), Field(&packed[at + nameSize], entrySize - nameSize)});
    return list;
}

std::vector<BYTE> PackedDevice(SimDevice& device)
{
    // A list stored by SimSetDeviceVersions is returned as packed. Only when none is stored is the
    // default built from the device identity.
    if (const std::vector<BYTE>* blob = device.Store().FindBlob(kDeviceBlob))
        return *blob;
    return Pack({{"MAIN", device.Identity().revision}, {"BOOT", device.Identity().bootRevision}, {"DFD SUB", "1.00"}},
                kDeviceName, kDeviceEntry);
}

std::vector<BYTE> PackedModule(SimDevice& device)
{
    if (const std::vector<BYTE>* blob = device.Store().FindBlob(kModuleBlob))
        return *blob;
    return Pack({{"WLAN MODULE", "1.0.3"}}, kModuleName, kModuleEntry);
}

std::vector<BYTE> Entry(const std::vector<BYTE>& packed, DWORD index, size_t entrySize)
{
    std::vector<BYTE> e(entrySize);
    // Example: three device entries make 72 bytes. Index 2 needs 3 * 24 = 72 bytes, so it copies
    // bytes 48-71. Index 3 needs 96 bytes, so it answers 24 zero bytes.
    if ((size_t(index) + 1) * entrySize <= packed.size())
        std::memcpy(e.data(), packed.data() + size_t(index) * entrySize, entrySize);
    return e;
}

void ReadDeviceVersion(SimCommand& cmd)
{
    // The command fails unless the host reads exactly one 24-byte entry.
    if (cmd.Direction() != SimDir::In || cmd.TransferLength() != kDeviceEntry)
        SimCommand::Fail(5, 0x2400);
    std::vector<BYTE> e = SimDeviceVersionEntry(cmd.Device(), cmd.CdbWord(4));
    cmd.Return(e.data(), DWORD(e.size()));
}

const SimRegistrar s_deviceVersion(SimTable::Vendor, 0xCF, &ReadDeviceVersion);
} // namespace

std::vector<SimVersionEntry> SimDeviceVersions(SimDevice& device)
{
    // Each public function takes the device's recursive mutex, so a blob is read or replaced
    // whole, never halfway through another thread's change.
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    return Unpack(PackedDevice(device), kDeviceName, kDeviceEntry);
}

void SimSetDeviceVersions(SimDevice& device, const std::vector<SimVersionEntry>& list)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    // The stored blob replaces the default from then on, even when the list is empty.
    device.Store().EditBlob(kDeviceBlob) = Pack(list, kDeviceName, kDeviceEntry);
}

std::vector<SimVersionEntry> SimModuleVersions(SimDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    return Unpack(PackedModule(device), kModuleName, kModuleEntry);
}

void SimSetModuleVersions(SimDevice& device, const std::vector<SimVersionEntry>& list)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    device.Store().EditBlob(kModuleBlob) = Pack(list, kModuleName, kModuleEntry);
}

std::vector<BYTE> SimDeviceVersionEntry(SimDevice& device, DWORD index)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    return Entry(PackedDevice(device), index, kDeviceEntry);
}

std::vector<BYTE> SimModuleVersionEntry(SimDevice& device, DWORD index)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    return Entry(PackedModule(device), index, kModuleEntry);
}
