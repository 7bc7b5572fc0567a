// The firmware image in the special flash block and the restart that looks for it.
//
// At every restart (the unit leaving the bus: E9, FF C7, FF 65, a pulled cable) the boot program
// starts the normal firmware only when the special block holds a valid image; otherwise the unit
// comes back in boot mode (revision "B...", no vital data page). A switch in place with FF 66 ends
// at the restart.
//
// Valid image: the block starts with the eight characters "SXH480FW" and its last four bytes hold
// the big-endian 32-bit sum of all the bytes before them. An erased block, or one whose load was
// interrupted (its tail still 0xFF), fails the rule.
#pragma once

#include <string>
#include <vector>

#include "WinTypes.h"

class SimDevice;

// A valid image of the special block's size; the version text is put after the signature.
std::vector<BYTE> SimMakeFirmwareImage(const std::string& version = "1.20");
bool SimFirmwareImageValid(const std::vector<BYTE>& block);
// Whether the unit's special block holds a valid image now.
bool SimFirmwareValid(SimDevice& device);
