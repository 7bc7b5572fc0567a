// The paper path of the simulated scanner: a tray stack of sheets, the sheet in the path, its
// motion under the pick and main motors on the unit's clock, the paper sensors and the counters
// each fed sheet and each jam advance.
#pragma once

#include <deque>
#include <optional>

#include "SimMedia.h"
#include "WinTypes.h"

class SimDevice;

enum class SimSheetPlace
{
    None,         // the path is empty
    Moving,       // picked and moved by the motors
    Registration, // parked before the scan line (OBJECT POSITION 1)
    ScanLine,     // under the scan line (OBJECT POSITION 5)
    Scanning,     // carried through by a feed scan
    Exit,         // at the exit after its page, until it drops out
    Jammed        // stuck in the path until it is taken out
};

struct SimPaperPath
{
    // Distances along the path from the pick roller, in mm.
    static constexpr double kRegistrationMm = 25;
    static constexpr double kScanLineMm = 45;
    static constexpr double kExitMm = 90;
    static constexpr double kOutMm = 100;
    // Sheet speed per motor speed step, in mm per second.
    static constexpr double kMmPerSecondPerStep = 0.5;
    static constexpr ULONGLONG kEjectMs = 300;

    std::deque<SimSheet> tray; // the top sheet first
    std::optional<SimSheet> sheet;
    SimSheetPlace place = SimSheetPlace::None;
    double leadMm = 0; // the moving sheet's leading edge
    ULONGLONG lastUpdate = 0;
    ULONGLONG ejectAt = 0;
    int fedSheets = 0;
    int jams = 0;

    void AddSheets(const SimSheet& s, int count = 1);
};

SimPaperPath& SimPaperOf(SimDevice& device);

// Advances the motion to the unit's clock.
void SimPaperUpdate(SimDevice& device);
// Takes the top sheet of the tray into the path; false when the tray is empty.
bool SimPaperPick(SimDevice& device);
// Fails with the cover-open sense while the cover is open.
void SimPaperRequireCoverClosed(SimDevice& device);
// The sheet at the scan line for a feed scan: the one in the path, else the top of the tray
// (3/3A00 when there is none).
const SimSheet& SimPaperForScan(SimDevice& device);
// The feed scan has carried the sheet to the exit; it drops out a moment later.
void SimPaperPageDone(SimDevice& device);
// A jam: the sheet stays in the path and the jam counter of the place advances (3/8000).
[[noreturn]] void SimPaperJam(SimDevice& device);
// Status bits 24 (tray), 25 (registration) and 8 (exit) as the sheet lies now.
DWORD SimPaperBits(SimDevice& device);
bool SimPaperEjected(SimDevice& device);

// Service data counters: total, roller and the three jam counts, by their page offset.
void SimAddCounter(SimDevice& device, size_t offset, DWORD delta = 1);
DWORD SimCounter(SimDevice& device, size_t offset);
