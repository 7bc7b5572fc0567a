/*
 * Answers two fixed-size service reads, refusing with sense key 5 any other direction or length: a
 * 32-byte copy of front and back adjust bytes, and a 1024-byte waveform.
 */
#include "SimDiagnostics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "SimDevice.h"
#include "SimRegistry.h"
#include "SimScanState.h"

namespace
{
void ReadFrontEnd(SimCommand& cmd)
{
    if (cmd.Direction() != SimDir::In || cmd.TransferLength() != 32)
        SimCommand::Fail(5, 0x2400);
    // Bytes missing from a short adjust vector stay 0, so an empty one answers all zeros.
    const std::vector<BYTE>& adjust = SimScanOf(cmd.Device()).adjust;
    BYTE data[32] = {};
    for (size_t i = 0; i < 8 && i < adjust.size(); ++i)
        data[i] = adjust[i];
    for (size_t i = 0; i < 8 && 20 + i < adjust.size(); ++i)
        data[8 + i] = adjust[20 + i];
    cmd.Return(data, sizeof data);
}

const SimRegistrar s_frontEnd(SimTable::Vendor, 0x10, &ReadFrontEnd);
} // namespace

void SimReadDfdWaveform(SimCommand& cmd)
{
    if (cmd.Direction() != SimDir::In || cmd.TransferLength() != 1024)
        SimCommand::Fail(5, 0x2400);
    // Built once per process as 128 + 100·e^(-i/300)·sin(2πi/32); at i = 8 this gives 225, so
    // every sample fits a byte.
    static const std::vector<BYTE> wave = []
    {
        std::vector<BYTE> w(1024);
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = BYTE(std::lround(128 + 100 * std::exp(-double(i) / 300) * std::sin(double(i) * 2 * M_PI / 32)));
        return w;
    }();
    cmd.Return(wave.data(), DWORD(wave.size()));
}
