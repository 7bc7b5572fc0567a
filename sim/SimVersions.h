// The simulated unit's version lists.
//
// - Device versions (FF CF, index in bytes 4-5, 24 bytes): name 0-15, version 16-23, NUL-padded;
//   past the last entry all 24 bytes are zero. Default list: "MAIN" with the firmware revision,
//   "BOOT" with the boot program's revision, "DFD SUB" "1.00" (the ultrasonic board).
// - Module versions (FF A0, byte 4 = index, byte 5 = 5, 64 bytes): name 0-31, version 32-63; index
//   0 is the wireless module: "WLAN MODULE", "1.0.3".
// A list set by a test (or a fault) replaces the default and persists in the state file; names and
// versions are cut to their fields, so a 16-character name has no NUL.
#pragma once

#include <string>
#include <vector>

#include "WinTypes.h"

class SimDevice;

struct SimVersionEntry
{
    std::string name;
    std::string version;
};

std::vector<SimVersionEntry> SimDeviceVersions(SimDevice& device);
void SimSetDeviceVersions(SimDevice& device, const std::vector<SimVersionEntry>& list);
std::vector<SimVersionEntry> SimModuleVersions(SimDevice& device);
void SimSetModuleVersions(SimDevice& device, const std::vector<SimVersionEntry>& list);

// The raw entry as the unit answers it (all zero past the end).
std::vector<BYTE> SimDeviceVersionEntry(SimDevice& device, DWORD index);
std::vector<BYTE> SimModuleVersionEntry(SimDevice& device, DWORD index);
