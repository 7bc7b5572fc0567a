// Fixed-format sense data as the simulated scanner reports it.
#pragma once

#include "WinTypes.h"

struct SimSense
{
    enum
    {
        FORMATTED_SIZE = 18
    };

    BYTE key = 0;
    BYTE asc = 0;
    BYTE ascq = 0;
    bool ili = false;
    bool infoValid = false;
    DWORD info = 0;

    static SimSense Of(BYTE key, WORD ascAscq);
    // A short transfer: key 0, ILI, information = residue.
    static SimSense ShortTransfer(DWORD residue);

    // FORMATTED_SIZE bytes: 0x70 (0xF0 with valid information), key | ILI, information,
    // additional length 10, ASC, ASCQ.
    void Format(BYTE* out) const;
    bool operator==(const SimSense& other) const = default;
};

// Thrown by a command handler to answer CHECK CONDITION; bytes already moved stay moved.
struct SimCheck
{
    SimSense sense;
};
