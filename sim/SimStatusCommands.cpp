// Event data and the power lamp (data type 0x84), the small status reads (0x8B, 0x99, 0xA1),
// RECEIVE DIAGNOSTIC and the restart command E9.
#include "SimBytes.h"
#include "SimDevice.h"
#include "SimPaperPath.h"
#include "SimRegistry.h"
#include "SimScanState.h"
#include "SimStatusState.h"

namespace
{
const WORD kRestartCode = 3;

void ReadEvent(SimCommand& cmd)
{
    // An empty queue answers eight zero bytes. Otherwise the oldest event is answered, and it is
    // left in place when eventsNeverEmpty is set, so every read repeats it.
    SimStatusState& s = SimStatusOf(cmd.Device());
    SimStatusState::Event event{};
    if (!s.events.empty())
    {
        event = s.events.front();
        if (!s.eventsNeverEmpty)
            s.events.pop_front();
    }
    cmd.Return(event.data(), DWORD(event.size()));
}

void WritePowerLed(SimCommand& cmd)
{
    const BYTE* data = cmd.Out();
    // Exactly 8 bytes are required and byte 2 must be 0 or 2; anything else fails before powerLed
    // changes.
    if (!data || cmd.BufferLength() != 8 || (data[2] != 0 && data[2] != 2))
        SimCommand::Fail(5, 0x2600);
    SimStatusOf(cmd.Device()).powerLed = data[2];
}

void ReadStatusBit(SimCommand& cmd)
{
    const BYTE bit = SimStatusOf(cmd.Device()).statusBit8B;
    cmd.Return(&bit, 1);
}

void ReadDfdValueBlock(SimCommand& cmd)
{
    const std::vector<BYTE>& block = SimStatusOf(cmd.Device()).dfdValueBlock;
    cmd.Return(block.data(), DWORD(block.size()));
}

void ReadPaperEjected(SimCommand& cmd)
{
    const BYTE out = SimPaperEjected(cmd.Device()) ? 1 : 0;
    cmd.Return(&out, 1);
}

void ReceiveDiagnostic(SimCommand& cmd)
{
    BYTE data[8] = {};
    // Bytes 0 to 3 stay zero, and the code goes big-endian into bytes 4 to 7.
    SimPutBe(data + 4, SimStatusOf(cmd.Device()).diagnosticCode, 4);
    cmd.Return(data, sizeof data);
}

// A restart drops the unit off the bus for a while; it comes back running its firmware.
void Restart(SimDevice& device, bool boot)
{
    // Clears the diagnostic code, counts the restart, ends any active page and resets the stream,
    // all before the mode change and the bus absence.
    SimStatusState& s = SimStatusOf(device);
    s.diagnosticCode = 0;
    s.restarts++;
    SimScanOf(device).pageActive = false;
    SimScanOf(device).stream.Reset();
    device.SetBootMode(boot);
    device.LeaveBus(s.restartAbsentMs);
}

void CommandE9(SimCommand& cmd)
{
    // Only restart code 3, in the word at CDB byte 4, is accepted; E9 then restarts into the
    // firmware, never into boot mode.
    if (cmd.CdbWord(4) != kRestartCode)
        SimCommand::Fail(5, 0x2400);
    Restart(cmd.Device(), false);
}

const SimRegistrar s_readEvent(SimTable::Read, 0x84, &ReadEvent, SIM_IN_BOOT);
const SimRegistrar s_writePowerLed(SimTable::Write, 0x84, &WritePowerLed);
const SimRegistrar s_readStatusBit(SimTable::Read, 0x8B, &ReadStatusBit);
const SimRegistrar s_readDfdValue(SimTable::Read, 0x99, &ReadDfdValueBlock);
const SimRegistrar s_readPaperEjected(SimTable::Read, 0xA1, &ReadPaperEjected);
const SimRegistrar s_receiveDiagnostic(SimTable::Opcode, 0x1C, &ReceiveDiagnostic, SIM_IN_BOOT);
const SimRegistrar s_commandE9(SimTable::Opcode, 0xE9, &CommandE9, SIM_IN_BOOT);
} // namespace

SimStatusState& SimStatusOf(SimDevice& device) { return device.Component<SimStatusState>(); }

void SimInjectHardwareError(SimDevice& device, BYTE opcode, DWORD code, int byte2)
{
    // The mutex is recursive, so a thread that already holds the device lock can inject an error
    // too.
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimStatusOf(device).diagnosticCode = code;
    // The diagnostic code is set first, so the RECEIVE DIAGNOSTIC that follows the failed command
    // reads it.
    device.FailNext(opcode, 1, SimSense::Of(4, 0x8004), byte2);
}

// Takes no lock of its own, unlike SimInjectHardwareError.
void SimRestartDevice(SimDevice& device, bool boot) { Restart(device, boot); }
