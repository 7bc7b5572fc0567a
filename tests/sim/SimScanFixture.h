// Scans of the simulated unit driven through the scanner object's own command methods, and the
// returned lines unpacked into 12-bit samples per plane and side.
#pragma once

#include <functional>
#include <vector>

#include "ScannerFixture.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimScanState.h"

struct ScanPage
{
    int pixels = 0;
    int sides = 1;
    int channels = 1;
    int lines = 0;
    // By line, plane, side and pixel.
    std::vector<WORD> samples;
    std::vector<BYTE> bytes;

    size_t Index(int line, int plane, int side, int x) const
    {
        return ((size_t(line) * size_t(channels) + size_t(plane)) * size_t(sides) + size_t(side)) * size_t(pixels) +
               size_t(x);
    }
    int At(int line, int plane, int side, int x) const { return samples[Index(line, plane, side, x)]; }
    // Over every line and cell of one side of one plane.
    int Min(int plane, int side) const;
    int Max(int plane, int side) const;
    // The mean over the lines of one cell.
    double Mean(int plane, int side, int x) const;
};

// Runs the call; the sense it failed with as 0xKKAAQQ, or 0 when it succeeded.
DWORD SenseOf(const std::function<void()>& call);

class SimScanTest : public ScannerTest
{
protected:
    void SetUp() override;

    // Window, scan-mode pages for a scan of the full width.
    void Configure(int dpi, int channels, int bits, bool duplex, int lines, bool autoSize = false);
    // E1 with one gain and offset per side and the LED words per side and colour.
    void Registers(const int gain[2], const int offset[2], const int led[2][3]);
    void Registers(int gain, int offset, int ledR, int ledG, int ledB);
    // SCAN with the window id, then READ in 1 MiB blocks to the end of the page.
    ScanPage ScanAndRead(int window);

    SimPhysicalFaults& Faults() { return SimFaultsOf(*device); }
    SimPaperPath& Paper() { return SimPaperOf(*device); }
};
