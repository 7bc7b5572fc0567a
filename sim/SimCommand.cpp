/*
 * Wraps one command block and its data buffer for a handler. Reads of the block past its end give
 * 0, data-in copies are clipped to the buffer and to the block's transfer length, and a failure is
 * thrown as a SimCheck carrying the sense.
 */
#include "SimCommand.h"

#include <algorithm>
#include <cstring>

// A null data buffer gives a length of 0, so BufferLength never reports room that is not there.
SimCommand::SimCommand(SimDevice& device, const BYTE* cdb, int cdbLength, SimDir dir, BYTE* data,
                       DWORD length)
    : m_device(device), m_cdb(cdb), m_cdbLength(cdbLength), m_dir(dir), m_data(data),
      m_length(data ? length : 0)
{
}

BYTE SimCommand::Cdb(int index) const
{
    return (index >= 0 && index < m_cdbLength) ? m_cdb[index] : 0;
}

DWORD SimCommand::CdbWord(int index) const
{
    return DWORD(Cdb(index)) << 8 | Cdb(index + 1);
}

DWORD SimCommand::CdbTriByte(int index) const
{
    return DWORD(Cdb(index)) << 16 | DWORD(Cdb(index + 1)) << 8 | Cdb(index + 2);
}

DWORD SimCommand::CdbDWord(int index) const
{
    // Four bytes big-endian from index: for example, bytes 12 34 56 78 give 0x12345678.
    return DWORD(Cdb(index)) << 24 | CdbTriByte(index + 1);
}

DWORD SimCommand::TransferLength() const
{
    return m_cdbLength >= 10 ? CdbTriByte(6) : Cdb(4);
}

DWORD SimCommand::Return(const void* src, DWORD size)
{
    if (m_dir != SimDir::In || !m_data)
        return 0;
    // With a 4096-byte buffer, a transfer length of 36 and a 100-byte source, 36 bytes move and
    // the rest of the buffer is left as it was.
    DWORD n = std::min({m_length, TransferLength(), size});
    if (n)
        std::memcpy(m_data, src, n);
    m_moved = n;
    return n;
}

BYTE* SimCommand::InBuffer(DWORD& room) const
{
    room = (m_dir == SimDir::In && m_data) ? std::min(m_length, TransferLength()) : 0;
    return room ? m_data : nullptr;
}

const BYTE* SimCommand::Out() const
{
    return m_dir == SimDir::Out ? m_data : nullptr;
}

// Thrown rather than returned, so a handler stops at the failing step without checking a result.
void SimCommand::Fail(BYTE key, WORD ascAscq)
{
    throw SimCheck{SimSense::Of(key, ascAscq)};
}

void SimCommand::Fail(const SimSense& sense)
{
    throw SimCheck{sense};
}
