// What the scan set-up commands leave in the simulated scanner: measurement unit, windows,
// scan-mode pages, adjust registers, the current page being read and the paper path.
#pragma once

#include <functional>
#include <map>
#include <vector>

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

    // The page of the last SCAN and how far it has been read.
    std::vector<BYTE> scanIds;
    bool pageActive = false;
    std::vector<BYTE> page;
    size_t readPos = 0;
    DWORD pagesScanned = 0;
    // Fills a started page of the given size; the default is a flat mid level.
    std::function<void(std::vector<BYTE>& page)> pageSource;
    // A test may fix the page size instead of deriving it from the windows (0: derived).
    size_t pageBytesOverride = 0;

    // Paper path: sheets on the tray, and where the fed sheet is (0 none, 1 registration, 2 scan line).
    int traySheets = 0;
    int sheetAt = 0;

    ULONGLONG shadingBusyUntil = 0;
    int pairCommands = 0;
    std::map<DWORD, std::vector<BYTE>> shading; // by data type << 8 | qualifier byte

    SimScanState();
    // Bytes of one page as the windows and the SCAN ids describe it.
    size_t DerivedPageBytes() const;
};

SimScanState& SimScanOf(SimDevice& device);
