// Event data, the power lamp, status reads and the hardware-error diagnosis of the simulated scanner.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "WinTypes.h"

class SimDevice;

struct SimStatusState
{
    using Event = std::array<BYTE, 8>;

    std::deque<Event> events; // answered oldest first; all zero when empty
    bool eventsNeverEmpty = false;
    BYTE powerLed = 0; // byte 2 of the last power-lamp write: 2 blinks, 0 stops
    BYTE statusBit8B = 0;
    std::vector<BYTE> dfdValueBlock = std::vector<BYTE>(16);
    DWORD diagnosticCode = 0; // the last hardware error, read by RECEIVE DIAGNOSTIC
    DWORD restartAbsentMs = 2000;
    int restarts = 0;
};

SimStatusState& SimStatusOf(SimDevice& device);

// The next command with this opcode (and byte 2 unless -1) fails with key 4, 0x80/0x04 and leaves
// code for the diagnostic read that follows.
void SimInjectHardwareError(SimDevice& device, BYTE opcode, DWORD code, int byte2 = -1);

// Leaves the bus for the restart time and comes back in boot mode or running its firmware.
void SimRestartDevice(SimDevice& device, bool boot);
