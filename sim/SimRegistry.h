// The command handlers of the simulated scanner, by table and code. Each command group lives in a
// file of its own and registers its handlers with static SimRegistrar objects, so the dispatcher
// never changes when a command is added.
#pragma once

#include <map>
#include <mutex>

#include "SimCommand.h"

using SimHandler = void (*)(SimCommand&);

enum class SimTable
{
    Opcode, // byte 0, for every opcode but 0xFF, 0x28 and 0x2A
    Vendor, // 0xFF, by the sub-code in byte 2
    Read,   // READ(10) 0x28, by the data type in byte 2
    Write   // WRITE(10) 0x2A, by the data type in byte 2
};

enum SimHandlerFlags : unsigned
{
    SIM_NORMAL = 0,
    SIM_IN_BOOT = 1 // also served by the boot program
};

struct SimEntry
{
    SimHandler handler = nullptr;
    unsigned flags = SIM_NORMAL;
};

class SimRegistry
{
public:
    static SimRegistry& Global();

    // A second handler for the same table and code is a programming error and aborts.
    void Add(SimTable table, BYTE code, SimHandler handler, unsigned flags);
    // The entry that serves this block; an empty entry when there is none.
    SimEntry Find(const SimCommand& cmd) const;
    static SimTable TableOf(BYTE opcode, BYTE& code, BYTE byte2);

private:
    mutable std::mutex m_lock;
    std::map<std::pair<SimTable, BYTE>, SimEntry> m_entries;
};

struct SimRegistrar
{
    SimRegistrar(SimTable table, BYTE code, SimHandler handler, unsigned flags = SIM_NORMAL)
    {
        SimRegistry::Global().Add(table, code, handler, flags);
    }
};
