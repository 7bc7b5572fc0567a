/*
 * Builds and checks the firmware image of the special flash block, and hooks every restart so that
 * a unit whose special block fails the check comes back in boot mode. The image is a filler
 * pattern with the signature first, up to 24 bytes of version text after it, and a big-endian byte
 * sum in its last four bytes.
 */
#include "SimFirmware.h"

#include <cstring>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimFlash.h"

namespace
{
const char kSignature[8] = {'S', 'X', 'H', '4', '8', '0', 'F', 'W'};

DWORD Sum(const BYTE* p, size_t n)
{
    DWORD sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

// What the boot program does when the unit starts again.
void OnRestart(SimDevice& device)
{
    SimStore& store = device.Store();
    // Clearing this flag makes flash erase and write in normal mode answer 5/2C00 again.
    store.SetInt("boot.changed", 0);
    if (!device.InBootMode() && !SimFirmwareValid(device))
        device.SetBootMode(true);
}

const bool s_hooked = (SimDevice::SetRestartHook(&OnRestart), true);
} // namespace

std::vector<BYTE> SimMakeFirmwareImage(const std::string& version)
{
    const DWORD size = SimFlashMap()[kSimSpecialBlock].size;
    std::vector<BYTE> image(size);
    for (DWORD i = 0; i < size; ++i)
        image[i] = BYTE(i * 7 + (i >> 8));
    std::memcpy(image.data(), kSignature, sizeof kSignature);
    std::memset(image.data() + 8, 0, 24);
    std::memcpy(image.data() + 8, version.data(), std::min<size_t>(version.size(), 24));
    SimPutBe(image.data() + size - 4, Sum(image.data(), size - 4), 4);
    return image;
}

bool SimFirmwareImageValid(const std::vector<BYTE>& block)
{
    if (block.size() < sizeof kSignature + 4 || std::memcmp(block.data(), kSignature, sizeof kSignature) != 0)
        return false;
    return SimGetBe(block.data() + block.size() - 4, 4) == Sum(block.data(), block.size() - 4);
}

bool SimFirmwareValid(SimDevice& device)
{
    return SimFirmwareImageValid(SimFlashBlockBytes(device, kSimSpecialBlock));
}
