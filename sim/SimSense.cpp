/*
 * Builds sense data for CHECK CONDITION, either from a key and a packed ASC/ASCQ word or as a
 * short-transfer notice, and lays it out as fixed-format bytes.
 */
#include "SimSense.h"

#include <cstring>

SimSense SimSense::Of(BYTE key, WORD ascAscq)
{
    SimSense s;
    s.key = key;
    // The high byte is ASC and the low byte ASCQ, so 0x2C01 gives 0x2C and 0x01.
    s.asc = BYTE(ascAscq >> 8);
    s.ascq = BYTE(ascAscq);
    return s;
}

SimSense SimSense::ShortTransfer(DWORD residue)
{
    SimSense s;
    s.ili = true;
    s.infoValid = true;
    s.info = residue;
    return s;
}

void SimSense::Format(BYTE* out) const
{
    std::memset(out, 0, FORMATTED_SIZE);
    out[0] = infoValid ? 0xF0 : 0x70;
    out[2] = BYTE((key & 0x0F) | (ili ? 0x20 : 0));
    out[3] = BYTE(info >> 24);
    out[4] = BYTE(info >> 16);
    out[5] = BYTE(info >> 8);
    out[6] = BYTE(info);
    out[7] = 10;
    out[12] = asc;
    out[13] = ascq;
}
