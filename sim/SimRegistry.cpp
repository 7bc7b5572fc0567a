/*
 * Keeps the process-wide map from a command block to its handler. Static registrars call Add while
 * the program starts, and the dispatcher calls Find for each block. Find first sorts the block
 * into a table and a code with TableOf, then looks up that pair under the same mutex Add takes.
 */
#include "SimRegistry.h"

#include <cstdio>
#include <cstdlib>

SimRegistry& SimRegistry::Global()
{
    // A function-local static is built on first use, so registrars in other files' static
    // initialisers reach a constructed registry whatever order the files initialise in.
    static SimRegistry registry;
    return registry;
}

void SimRegistry::Add(SimTable table, BYTE code, SimHandler handler, unsigned flags)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto [it, added] = m_entries.emplace(std::make_pair(table, code), SimEntry{handler, flags});
    if (!added)
    {
        std::fprintf(stderr, "simulator: two handlers for table %d code 0x%02X\n", int(table), code);
        std::abort();
    }
}

SimTable SimRegistry::TableOf(BYTE opcode, BYTE& code, BYTE byte2)
{
    switch (opcode)
    {
    case 0xFF:
        code = byte2;
        return SimTable::Vendor;
    case 0x28:
        code = byte2;
        return SimTable::Read;
    case 0x2A:
        code = byte2;
        return SimTable::Write;
    default:
        code = opcode;
        return SimTable::Opcode;
    }
}

SimEntry SimRegistry::Find(const SimCommand& cmd) const
{
    BYTE code = 0;
    SimTable table = TableOf(cmd.Opcode(), code, cmd.Cdb(2));
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_entries.find({table, code});
    // A missing pair gives a default SimEntry with a null handler, and that is how a caller tells
    // an unserved block.
    return it == m_entries.end() ? SimEntry{} : it->second;
}
