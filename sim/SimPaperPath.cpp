/*
 * Keeps track of the tray stack, the one sheet in the path and the service counters stored in the
 * "service.data" blob. SimPaperUpdate moves the sheet according to the vendor motor state and the
 * time elapsed on the device clock. SimPaperBits, SimPaperForScan and SimPaperEjected call it
 * first, so motion catches up whenever the path is looked at. A sheet enters at pick, moves or
 * parks, is taken by a feed scan, is put at the exit by SimPaperPageDone and drops out after
 * kEjectMs.
 */
#include "SimPaperPath.h"

#include <algorithm>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimPhysicalFaults.h"
#include "SimSensors.h"
#include "SimVendorState.h"

namespace
{
// Byte offsets of 4-byte big-endian counters in the 128-byte service data page.
const size_t kTotalCount = 4;
const size_t kRollerCount = 28;
const size_t kJamP01 = 32;

// Status bits 24 (tray), 25 (registration) and 8 (exit).
const DWORD kTrayPaper = 0x01000000;
const DWORD kRegistration = 0x02000000;
const DWORD kExit = 0x00000100;

bool Covers(const SimPaperPath& p, double at)
{
    // True when the point at mm lies between the sheet's tail (exclusive) and its lead
    // (inclusive). For example, a 297 mm sheet with its lead at 100 covers 90.
    return p.sheet && p.leadMm >= at && p.leadMm - p.sheet->lengthMm < at;
}
} // namespace

void SimPaperPath::AddSheets(const SimSheet& s, int count)
{
    for (int i = 0; i < count; i++)
        tray.push_back(s);
}

SimPaperPath& SimPaperOf(SimDevice& device) { return device.Component<SimPaperPath>(); }

void SimAddCounter(SimDevice& device, size_t offset, DWORD delta)
{
    std::vector<BYTE>& page = device.Store().EditBlob("service.data", 128);
    // The page is grown to its full size in case a smaller blob is already stored. The counter
    // wraps as a DWORD.
    if (page.size() < 128)
        page.resize(128);
    SimPutBe(page.data() + offset, SimGetBe(page, offset, 4) + delta, 4);
}

DWORD SimCounter(SimDevice& device, size_t offset)
{
    const std::vector<BYTE>* page = device.Store().FindBlob("service.data");
    // With no page stored, every counter reads 0.
    return page ? SimGetBe(*page, offset, 4) : 0;
}

bool SimPaperPick(SimDevice& device)
{
    SimPaperPath& p = SimPaperOf(device);
    if (p.tray.empty())
        return false;
    p.sheet = p.tray.front();
    p.tray.pop_front();
    p.leadMm = 0;
    p.ejectAt = 0;
    p.fedSheets++;
    SimAddCounter(device, kTotalCount);
    SimAddCounter(device, kRollerCount);
    SimSensorsSheetFed(device);
    return true;
}

void SimPaperUpdate(SimDevice& device)
{
    SimPaperPath& p = SimPaperOf(device);
    const ULONGLONG now = device.Now();
    // The first update, or a clock that has not moved forward, gives zero elapsed time, so nothing
    // moves.
    const double seconds = p.lastUpdate && now > p.lastUpdate ? double(now - p.lastUpdate) / 1000.0 : 0;
    p.lastUpdate = now;

    if (p.place == SimSheetPlace::Exit && p.ejectAt && now >= p.ejectAt)
    {
        p.place = SimSheetPlace::None;
        p.sheet.reset();
        p.ejectAt = 0;
    }

    const SimVendorState& v = SimVendorOf(device);
    // A motor counts as going forward when it is running and flag value 2 is clear.
    const bool pickForward = v.pickMotor.running && !(v.pickMotor.flags & 2);
    const bool mainForward = v.mainMotor.running && !(v.mainMotor.flags & 2);
    // The pick motor takes a new sheet only when the path is empty.
    if (p.place == SimSheetPlace::None && pickForward && SimPaperPick(device))
        p.place = SimSheetPlace::Moving;
    if (p.place == SimSheetPlace::Registration || p.place == SimSheetPlace::ScanLine)
    {
        if (!mainForward)
            return;
        // A parked sheet starts moving again from its fixed place once the main motor turns
        // forward.
        p.leadMm = p.place == SimSheetPlace::Registration ? SimPaperPath::kRegistrationMm : SimPaperPath::kScanLineMm;
        p.place = SimSheetPlace::Moving;
    }
    if (p.place != SimSheetPlace::Moving || seconds == 0)
        return;
    if (mainForward)
        p.leadMm += v.mainMotor.speed * SimPaperPath::kMmPerSecondPerStep * seconds;
    else if (pickForward && p.leadMm < SimPaperPath::kRegistrationMm)
        // The pick roller alone pushes the sheet up to the registration roller and no further.
        p.leadMm = std::min(SimPaperPath::kRegistrationMm,
                            p.leadMm + v.pickMotor.speed * SimPaperPath::kMmPerSecondPerStep * seconds);
    if (SimFaultsOf(device).noEject)
        // Held at the exit: its tail stays over the exit sensor.
        p.leadMm = std::min(p.leadMm, p.sheet->lengthMm + SimPaperPath::kExitMm - 1);
    else if (p.leadMm - p.sheet->lengthMm > SimPaperPath::kOutMm)
    {
        p.place = SimSheetPlace::None;
        p.sheet.reset();
    }
}

void SimPaperRequireCoverClosed(SimDevice& device)
{
    if (SimCoverOpen(device))
        SimCommand::Fail(3, 0x8001);
}

const SimSheet& SimPaperForScan(SimDevice& device)
{
    SimPaperUpdate(device);
    SimPaperPath& p = SimPaperOf(device);
    if (p.place == SimSheetPlace::Jammed)
        SimCommand::Fail(3, 0x8000);
    if (p.place == SimSheetPlace::Exit)
    {
        // The last sheet is still at the exit: it drops out as the next one comes in.
        p.place = SimSheetPlace::None;
        p.sheet.reset();
    }
    // A sheet that is Moving, Registration or ScanLine is taken as it is. Only an empty path picks
    // from the tray.
    if (p.place == SimSheetPlace::None && !SimPaperPick(device))
        SimCommand::Fail(3, 0x3A00);
    p.place = SimSheetPlace::Scanning;
    return *p.sheet;
}

void SimPaperPageDone(SimDevice& device)
{
    SimPaperPath& p = SimPaperOf(device);
    // Only a sheet under a feed scan moves to the exit.
    if (p.place != SimSheetPlace::Scanning)
        return;
    p.place = SimSheetPlace::Exit;
    // With ejectAt at 0 the update never drops the sheet, so it stays at the exit.
    p.ejectAt = SimFaultsOf(device).noEject ? 0 : device.Now() + SimPaperPath::kEjectMs;
}

void SimPaperJam(SimDevice& device)
{
    SimPaperPath& p = SimPaperOf(device);
    p.place = SimSheetPlace::Jammed;
    p.jams++;
    SimAddCounter(device, kJamP01);
    // Fail does not return, which is why SimPaperJam is declared [[noreturn]].
    SimCommand::Fail(3, 0x8000);
}

DWORD SimPaperBits(SimDevice& device)
{
    SimPaperUpdate(device);
    const SimPaperPath& p = SimPaperOf(device);
    DWORD bits = p.tray.empty() ? 0 : kTrayPaper;
    switch (p.place)
    {
    case SimSheetPlace::Moving:
        // A moving sheet sets each sensor bit only while it covers that sensor's position.
        if (Covers(p, SimPaperPath::kRegistrationMm))
            bits |= kRegistration;
        if (Covers(p, SimPaperPath::kExitMm))
            bits |= kExit;
        break;
    case SimSheetPlace::Registration:
    case SimSheetPlace::ScanLine:
    case SimSheetPlace::Jammed: bits |= kRegistration; break;
    case SimSheetPlace::Scanning: bits |= kRegistration | kExit; break;
    case SimSheetPlace::Exit: bits |= kExit; break;
    case SimSheetPlace::None: break;
    }
    return bits;
}

bool SimPaperEjected(SimDevice& device)
{
    SimPaperUpdate(device);
    // True once the path is empty, whether the sheet dropped out or no sheet was ever picked.
    return SimPaperOf(device).place == SimSheetPlace::None;
}
