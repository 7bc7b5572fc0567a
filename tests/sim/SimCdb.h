// Raw command blocks for the simulated unit's models that the device layer does not send yet.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "SimBytes.h"
#include "SimDevice.h"

struct SimAnswer
{
    SimStatus status = SimStatus::Good;
    DWORD moved = 0;
    WORD ascAscq = 0; // of the sense that REQUEST SENSE took, when the status was Check
    BYTE key = 0;
};

// A 10-byte block: byte 2 and bytes 3-5 as given (FF sub-code and parameter), or the 32-bit address
// of the memory and flash commands in bytes 2-5; the transfer length in bytes 6-8.
inline std::vector<BYTE> Cdb10(BYTE opcode, DWORD bytes2to5, DWORD length)
{
    std::vector<BYTE> cdb(10);
    cdb[0] = opcode;
    SimPutBe(&cdb[2], bytes2to5, 4);
    SimPutBe(&cdb[6], length, 3);
    return cdb;
}

// FF 00 ss P P P L L L 00 with bytes 4-5 as the qualifier.
inline std::vector<BYTE> Vendor(BYTE sub, WORD bytes4to5, DWORD length)
{
    return Cdb10(0xFF, DWORD(sub) << 24 | bytes4to5, length);
}

// READ(10) / WRITE(10) of a data type and qualifier.
inline std::vector<BYTE> ReadCdb(BYTE type, WORD qualifier, DWORD length)
{
    return Cdb10(0x28, DWORD(type) << 24 | qualifier, length);
}
inline std::vector<BYTE> WriteCdb(BYTE type, WORD qualifier, DWORD length)
{
    return Cdb10(0x2A, DWORD(type) << 24 | qualifier, length);
}

inline SimAnswer Send(SimDevice& dev, const std::vector<BYTE>& cdb, SimDir dir, BYTE* data = nullptr,
                      DWORD length = 0)
{
    SimAnswer a;
    SimResult r = dev.Execute(cdb.data(), int(cdb.size()), dir, data, length);
    a.status = r.status;
    a.moved = r.moved;
    if (r.status == SimStatus::Check)
    {
        const BYTE rs[6] = {0x03, 0, 0, 0, 14, 0};
        BYTE s[14] = {};
        dev.Execute(rs, 6, SimDir::In, s, 14);
        a.key = s[2] & 0x0F;
        a.ascAscq = WORD(s[12] << 8 | s[13]);
    }
    return a;
}

inline SimAnswer SendIn(SimDevice& dev, const std::vector<BYTE>& cdb, std::vector<BYTE>& into)
{
    return Send(dev, cdb, SimDir::In, into.data(), DWORD(into.size()));
}

inline SimAnswer SendOut(SimDevice& dev, const std::vector<BYTE>& cdb, std::vector<BYTE> data)
{
    return Send(dev, cdb, SimDir::Out, data.data(), DWORD(data.size()));
}

inline SimAnswer SendNone(SimDevice& dev, const std::vector<BYTE>& cdb) { return Send(dev, cdb, SimDir::None); }

constexpr DWORD kOutcomeAbsent = 0xFFFFFFFF;
constexpr DWORD kOutcomeBusy = 0xFFFFFFFE;

// GOOD, or the key and ASC/ASCQ as one number (0x52C00 for 5/2C00).
inline DWORD Outcome(const SimAnswer& a)
{
    switch (a.status)
    {
    case SimStatus::Good: return 0;
    case SimStatus::Check: return DWORD(a.key) << 16 | a.ascAscq;
    case SimStatus::Absent: return kOutcomeAbsent;
    default: return kOutcomeBusy;
    }
}
