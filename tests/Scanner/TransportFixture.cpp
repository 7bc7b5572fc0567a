/*
 * Registers a simulated command, opcode 0xF5, that keeps the bytes written to it in per-device
 * state and returns them on reads; TearDown sets the Wow64, time-scale and module test hooks back
 * after each test.
 */
#include "TransportFixture.h"

#include "SimRegistry.h"
#include "Windows.h"

const BYTE kEchoOpcode = 0xF5;

namespace
{
struct EchoState
{
    std::vector<BYTE> bytes;
};
void Echo(SimCommand& cmd)
{
    auto& state = cmd.Device().Component<EchoState>();
    // A write replaces the kept bytes whole; any other direction returns them, so a read before
    // any write returns zero bytes.
    if (cmd.Direction() == SimDir::Out)
        state.bytes.assign(cmd.Out(), cmd.Out() + cmd.BufferLength());
    else
        cmd.Return(state.bytes.data(), DWORD(state.bytes.size()));
}
const SimRegistrar s_echo(SimTable::Opcode, kEchoOpcode, &Echo);
} // namespace

void TransportTest::TearDown()
{
    SxhSetWow64ForTest(TRUE);
    SxhSetTimeScaleForTest(1);
    SxhRestoreModulesForTest();
}
