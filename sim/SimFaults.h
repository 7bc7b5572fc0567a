// The simulated unit's fault layer, beyond SimDevice::FailNext.
//
// A rule matches command blocks by opcode, byte 2 (the FF sub-code, the READ/WRITE(10) data type or
// the top address byte of the memory and flash commands) and any further CDB bytes, optionally only
// while a condition of the unit holds. The first `skip` matches pass; the next `times` matches fault
// (kSimFaultForever: until the rule is removed). A fault either answers the rule's sense, or moves
// the first `partialBytes` of the command's data in and then answers the sense, or leaves the bus at
// that command (which gets no answer and has no effect): back after `backAfterMs`, never (INFINITE),
// and optionally in boot mode. Rules are checked in the order they were added; the first that faults
// wins. Every command that reaches the unit is counted by opcode, and by opcode and byte 2.
//
// Named faults set up, in one call, the faulty units that the memory, flash, boot, wireless and
// version models can play (see SimNamedFault).
#pragma once

#include <functional>
#include <vector>

#include "SimSense.h"
#include "WinTypes.h"

class SimDevice;

constexpr int kSimFaultForever = -1;

enum class SimFaultAction
{
    Sense,
    PartialThenSense,
    LeaveBus
};

struct SimFaultRule
{
    int opcode = -1;                            // -1: any
    int byte2 = -1;                             // -1: any
    std::vector<std::pair<int, BYTE>> cdbBytes; // (index, value) that must match as well
    std::function<bool(SimDevice&)> when;       // empty: always
    int skip = 0;
    int times = 1;
    SimFaultAction action = SimFaultAction::Sense;
    SimSense sense = SimSense::Of(4, 0x4400);
    DWORD partialBytes = 0;
    DWORD backAfterMs = INFINITE;
    bool backInBoot = false;
};

// Answers the rule's id.
int SimAddFault(SimDevice& device, SimFaultRule rule);
void SimRemoveFault(SimDevice& device, int id);
void SimClearFaultRules(SimDevice& device);
// How often the rule has faulted so far.
int SimFaultHits(SimDevice& device, int id);

// Commands that reached the unit (while on the bus) since the last reset.
DWORD SimCommandCount(SimDevice& device, BYTE opcode, int byte2 = -1);
void SimResetCommandCounts(SimDevice& device);

enum class SimNamedFault
{
    // Flash.
    FlashWriteError,   // the next flash write (2D) answers 4/0C00; value: writes that pass first
    FlashStaleRead,    // flash reads answer the cells as they are now, whatever is written later
    FlashEraseIgnored, // erase answers GOOD and changes nothing (writes then AND into old data)
    LoadInterrupted,   // the first flash write after the special block lost its image leaves the
                       // bus; value: ms until it is back (INFINITE never), then in boot mode
                     // Re-enumeration delay of every restart, value in ms (INFINITE: never back).
    ReenumerationDelay,
    // Start-up in boot mode; the vital data page failing while the firmware runs.
    StartInBootMode,
    VitalDataFails,
    // Wireless module (the version in the second 32 bytes is the healthy unit's own form).
    WirelessVersionMismatch, // module 0 reports "9.9.9"
    WirelessLedStuck,        // the LEDs answer value (bit 1 LED 1, bit 0 LED 2) whatever the pattern
    WirelessPowerLow,        // A = 50, B = 100: A is not above B / 2
                      // Device version list (the healthy list already carries "DFD SUB").
    DeviceVersionsEmpty,
    DeviceVersionWrong,        // "MAIN" reports "0.99"
    DeviceVersionNameFull,     // a 16-character name without NUL
    DeviceVersionsOverHundred, // 120 entries
                               // The next WRITE(10) answers 5/1A00, as for a data length that is not the
                               // block's.
    DataOutLengthError
};

// Answers the id of the rule it added (SimRemoveFault takes it away again), 0 when it added none.
int SimInjectFault(SimDevice& device, SimNamedFault fault, DWORD value = 0);
