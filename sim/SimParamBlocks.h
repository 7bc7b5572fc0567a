// The simulated unit's parameter areas (READ/WRITE(10) data types 0xB1 and 0xB0).
//
// - Device parameter block: 0xB1 qualifier 0x0080, 2048 bytes, "params.device" in the store.
// - Network memory: 0xB0, two halves of 32 KiB ("netmem.lower", "netmem.upper"), each moved in
//   four 8192-byte chunks; qualifier k (0-3) is chunk k of the lower half, 0x0800 + k of the upper.
// - Wireless parameter block: 0xB1 qualifier 0x0001, 8192 bytes. It is not a block of its own:
//   it is bytes 8192-16383 of the upper half of the network memory (the half the device check
//   reads for its SSID at 8208), so a write to either shows in the other.
// - 0xB0 qualifier 0x8000, 1 byte out: the factory Wi-Fi confirmation ("wifi.confirmed" := 1).
// Reads answer min(requested, block); writes may carry fewer bytes than the block (command files
// build their own lengths) and replace that many from the start of the chunk; a transfer that
// would run past its area answers 5/2400. Everything persists in the state file.
#pragma once

#include <vector>

#include "WinTypes.h"

class SimDevice;

constexpr DWORD kSimDeviceBlockSize = 2048;
constexpr DWORD kSimWirelessBlockSize = 8192;
constexpr DWORD kSimNetworkHalfSize = 32768;

std::vector<BYTE> SimDeviceBlock(SimDevice& device);
std::vector<BYTE> SimWirelessBlock(SimDevice& device);
std::vector<BYTE> SimNetworkMemory(SimDevice& device, bool upper);
void SimSetDeviceBlock(SimDevice& device, const std::vector<BYTE>& block);
void SimSetNetworkMemory(SimDevice& device, bool upper, const std::vector<BYTE>& half);
