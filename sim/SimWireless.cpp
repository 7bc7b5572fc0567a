// FF A0 (module versions, wireless LEDs and power) and FF A1 (LED pattern, power trigger).
#include "SimWireless.h"

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimRegistry.h"
#include "SimVersions.h"

namespace
{
// Byte 5 of the command block selects these functions: A0 reads with 5, 3 and 4, and A1 writes
// with 1 and 2.
constexpr BYTE kVersion = 5, kLeds = 3, kPower = 4;
constexpr BYTE kPattern = 1, kTrigger = 2;

void RequireIn(const SimCommand& cmd, DWORD length)
{
    if (cmd.Direction() != SimDir::In || cmd.TransferLength() != length)
        SimCommand::Fail(5, 0x2400);
}

void ReadModule(SimCommand& cmd)
{
    SimDevice& dev = cmd.Device();
    SimWirelessState& w = SimWirelessOf(dev);
    const BYTE index = cmd.Cdb(4), function = cmd.Cdb(5);
    // The version function is answered for any index. Every other A0 function needs index 0.
    if (function == kVersion)
    {
        RequireIn(cmd, 64);
        std::vector<BYTE> e = SimModuleVersionEntry(dev, index);
        cmd.Return(e.data(), DWORD(e.size()));
        return;
    }
    if (index != 0)
        SimCommand::Fail(5, 0x2400);
    // Zeroed first, so the power answer stays all zero until a trigger sets powerMeasured.
    BYTE data[8] = {};
    if (function == kLeds)
    {
        RequireIn(cmd, 8);
        if (w.ledStuck)
        {
            // A stuck LED state answers from ledStuckBits, whatever pattern A1 wrote: bit 0 goes
            // to byte 0 and bit 1 goes to byte 1.
            data[0] = w.ledStuckBits & 1;
            data[1] = (w.ledStuckBits >> 1) & 1;
        }
        else
        {
            data[0] = w.ledPattern[0] ? 1 : 0;
            data[1] = w.ledPattern[1] ? 1 : 0;
        }
    }
    else if (function == kPower)
    {
        RequireIn(cmd, 8);
        if (w.powerMeasured)
        {
            // Two four-byte values at offsets 0 and 4. They come from the store, which defaults to
            // 90 and 100 unless SimSetWirelessPower set them.
            SimPutBe(data, dev.Store().GetInt("wireless.powerA", 90), 4);
            SimPutBe(data + 4, dev.Store().GetInt("wireless.powerB", 100), 4);
        }
    }
    else
        SimCommand::Fail(5, 0x2400);
    cmd.Return(data, sizeof data);
}

void WriteModule(SimCommand& cmd)
{
    SimWirelessState& w = SimWirelessOf(cmd.Device());
    // Every A1 write must send exactly 8 bytes to index 0.
    if (cmd.Direction() != SimDir::Out || cmd.BufferLength() != 8 || cmd.Cdb(4) != 0)
        SimCommand::Fail(5, 0x2400);
    const BYTE* data = cmd.Out();
    switch (cmd.Cdb(5))
    {
    case kPattern: w.ledPattern.assign(data, data + 8); break;
    case kTrigger:
        // The trigger is accepted when either of the first two bytes is 1.
        if (data[0] != 1 && data[1] != 1)
            SimCommand::Fail(5, 0x2600);
        w.powerMeasured = true;
        w.powerTriggers++;
        break;
    default: SimCommand::Fail(5, 0x2400);
    }
}

const SimRegistrar s_readModule(SimTable::Vendor, 0xA0, &ReadModule);
const SimRegistrar s_writeModule(SimTable::Vendor, 0xA1, &WriteModule);
} // namespace

// One wireless state per device, reached through the device's Component.
SimWirelessState& SimWirelessOf(SimDevice& device) { return device.Component<SimWirelessState>(); }

void SimSetWirelessPower(SimDevice& device, DWORD a, DWORD b)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    device.Store().SetInt("wireless.powerA", a);
    device.Store().SetInt("wireless.powerB", b);
}

void SimSwitchToWirelessLink(SimDevice& device)
{
    // The device leaves the bus first and comes back after the flag is stored. The mutex is held
    // only around the store write.
    device.LeaveBus();
    {
        std::lock_guard<std::recursive_mutex> lock(device.Mutex());
        device.Store().SetInt("vpd.wireless", 1);
    }
    device.ReturnToBus();
}
