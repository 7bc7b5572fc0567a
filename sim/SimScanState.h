// What the scan set-up commands leave in the simulated scanner: measurement unit, windows,
// scan-mode pages, adjust registers, shading tables and the page being read.
#pragma once

#include <map>
#include <vector>

#include "SimPageStream.h"
#include "WinTypes.h"

class SimDevice;

struct SimScanState
{
    enum
    {
        WINDOW_SIZE = 52,
        ADJUST_SIZE = 40
    };

    WORD measurementUnit = 1200;
    std::vector<BYTE> windows[2];            // last window data per window id
    std::map<BYTE, std::vector<BYTE>> pages; // scan-mode pages by page code
    std::vector<BYTE> adjust;                // the AFE and LED registers (E1/E0)

    // The page of the last SCAN, made as it is read.
    std::vector<BYTE> scanIds;
    bool pageActive = false;
    bool feedScan = false;
    SimPageStream stream;
    int readsThisPage = 0;
    size_t jamAtByte = 0; // a sheet over the maximum document length jams here (0: never)
    DWORD pagesScanned = 0;
    // Test knob: a flat page of this many bytes (level 0x80) in place of the models, for tests of
    // the transfer itself; no paper is needed (0: the models make the page).
    size_t pageBytesOverride = 0;
    // With it: the page's bytes each of their own offset (SimPagePatternByte), not the level.
    bool pageBytesPatterned = false;

    ULONGLONG shadingBusyUntil = 0;
    int pairCommands = 0;
    std::map<DWORD, std::vector<BYTE>> shading; // by data type << 8 | qualifier byte
    // The neutral-shading tables of data type 0x90 by their code in data byte 0 (bit 6 dark,
    // bits 2-3 colour); one set serves both sides. They act on the unit's own corrected output.
    std::map<BYTE, std::vector<WORD>> shadingTables;

    SimScanState();
    // The page layout the windows and the SCAN ids describe (no pixels without a window).
    SimPageLayout Layout() const;
};

SimScanState& SimScanOf(SimDevice& device);
