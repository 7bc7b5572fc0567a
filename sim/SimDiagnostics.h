// Two service reads of the simulated unit.
//
// - FF 10 (32 bytes in): the analog front end's registers as the last SET ADJUST DATA (E1) left
//   them: bytes 0-7 = front gain R/G/B, 0, offset R/G/B, 0 (E1 bytes 0-7); bytes 8-15 = the same
//   for the back (E1 bytes 20-27); bytes 16-31 = 0.
// - FF 80 parameter 0xFF (1024 bytes in): the ultrasonic double-feed detector's last waveform, a
//   fixed decaying burst around the mid level 0x80 (bytes, one sample each).
#pragma once

class SimCommand;

void SimReadDfdWaveform(SimCommand& cmd);
