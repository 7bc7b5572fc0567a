// One command block as a handler of the simulated scanner sees it.
#pragma once

#include "SimSense.h"
#include "WinTypes.h"

class SimDevice;

enum class SimDir
{
    None,
    In,
    Out
};

class SimCommand
{
public:
    SimCommand(SimDevice& device, const BYTE* cdb, int cdbLength, SimDir dir, BYTE* data, DWORD length);

    SimDevice& Device() const { return m_device; }

    BYTE Opcode() const { return Cdb(0); }
    int CdbLength() const { return m_cdbLength; }
    // Bytes past the block read as 0.
    BYTE Cdb(int index) const;
    DWORD CdbWord(int index) const;
    DWORD CdbTriByte(int index) const;
    DWORD CdbDWord(int index) const;
    // Byte 4 of a 6-byte block, bytes 6-8 of a 10-byte block.
    DWORD TransferLength() const;

    SimDir Direction() const { return m_dir; }
    DWORD BufferLength() const { return m_length; }

    // Data in: moves min(buffer, transfer length, size) bytes and leaves the rest of the
    // buffer alone; returns the count. Nothing moves for any other direction.
    DWORD Return(const void* src, DWORD size);
    // Data-out bytes (BufferLength() of them); NULL unless the direction is out.
    const BYTE* Out() const;
    // Data in, for handlers that fill the buffer in place: the buffer (NULL for any other
    // direction) and the bytes it may take; SetMoved records how many were filled.
    BYTE* InBuffer(DWORD& room) const;
    void SetMoved(DWORD n) { m_moved = n; }
    DWORD Moved() const { return m_moved; }

    [[noreturn]] static void Fail(BYTE key, WORD ascAscq);
    [[noreturn]] static void Fail(const SimSense& sense);

private:
    SimDevice& m_device;
    const BYTE* m_cdb;
    int m_cdbLength;
    SimDir m_dir;
    BYTE* m_data;
    DWORD m_length;
    DWORD m_moved = 0;
};
