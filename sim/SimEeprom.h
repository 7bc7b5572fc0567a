// The simulated board's serial EEPROM: 128 words of 16 bits behind the register 0xFFF0B004.
//
// The register's low byte carries the lines: 0x80 chip select, 0x40 clock, 0x20 data in (to the
// EEPROM), 0x10 data out (from it; the only bit the EEPROM drives, the others read back as last
// written). The device is a state machine on clock edges, so it runs exactly as fast as the memory
// commands arrive: the tool's 10 ms half-clocks pass on the scaled platform clock and a 256-byte read
// takes no real minute.
// With chip select high, each rising clock edge shifts data in, MSB first: leading zeros, the start
// bit 1, two opcode bits, eight address bits (the word address is in the low 7 bits), then:
// - 10 READ: after the last address bit, each rising edge presents the next bit on data out, D15
//   first; past D0 it goes on with the next word (sequential read).
// - 01 WRITE: 16 data bits, then the word is stored when writing is enabled.
// - 11 ERASE: the word becomes 0xFFFF when writing is enabled.
// - 00 with address bits 11... (EWEN) enables writing, 00... (EWDS) disables it, 10... (ERAL)
//   erases all words, 01... (WRAL) writes the 16 data bits that follow to all words.
// Chip select low resets the shift state at any point. Writing starts disabled after each restart of
// the simulator, as on power-up. The words persist in the state file ("eeprom"); a fresh unit's are
// 0xFFFF.
#pragma once

#include "WinTypes.h"

class SimDevice;

constexpr DWORD kSimEepromRegister = 0xFFF0B004;
constexpr int kSimEepromWords = 128;

WORD SimEepromWord(SimDevice& device, int index);
void SimSetEepromWord(SimDevice& device, int index, WORD value);
