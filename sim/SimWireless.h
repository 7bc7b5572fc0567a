// The simulated unit's wireless module (vendor FF A0 and FF A1).
//
// - FF A0 byte 5 = 5: module version entry (SimVersions.h), index in byte 4.
// - FF A1 00 01 (8 bytes out): the LED blink pattern; FF A0 00 03 (8 bytes in) echoes it: byte 1
//   bit 0 = LED 1 (pattern byte 1 non-zero), byte 0 bit 0 = LED 2 (pattern byte 0 non-zero).
//   With ledStuck the LEDs answer ledStuckBits whatever the pattern.
// - FF A1 00 02 (8 bytes out, byte 0 or byte 1 = 1): starts a power measurement; FF A0 00 04
//   (8 bytes in) then answers A (u32 at 0) and B (u32 at 4), zeros before the first trigger.
//   Default A = 90, B = 100 ("wireless.powerA", "wireless.powerB" in the store).
// - SimSwitchToWirelessLink: the engineer's WIRELESS button. The unit drops off USB and comes back
//   on the wireless link (vital data byte 32 bit 4 set, "vpd.wireless"), with an arrival event.
#pragma once

#include <vector>

#include "WinTypes.h"

class SimDevice;

struct SimWirelessState
{
    std::vector<BYTE> ledPattern = std::vector<BYTE>(8);
    bool powerMeasured = false;
    int powerTriggers = 0;
    bool ledStuck = false;
    BYTE ledStuckBits = 0; // the LED bytes' bit 0s as answered: bit 0 = LED 2, bit 1 = LED 1
};

SimWirelessState& SimWirelessOf(SimDevice& device);
void SimSetWirelessPower(SimDevice& device, DWORD a, DWORD b);
void SimSwitchToWirelessLink(SimDevice& device);
