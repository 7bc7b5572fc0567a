/*
 * Answers the simulated sensor reads, namely the status word, the A/D channels, the ultrasonic
 * page and the double-feed values. It merges stored vendor values, the paper path's state, timed
 * scripts and injected faults. SimPlayUss and SimPlayInputs install scripts that At replays
 * against the device clock from the moment they are set. All but SimSensorsSheetFed take the
 * device's recursive mutex, so they can be called from code that already holds it.
 */
#include "SimSensors.h"

#include <algorithm>

#include "SimBytes.h"
#include "SimDevice.h"
#include "SimPaperPath.h"
#include "SimPhysicalFaults.h"
#include "SimStatusState.h"
#include "SimVendorState.h"

namespace
{
const DWORD kCoverOpen = 0x04000004;
const DWORD kFlapper = 0x00000400;
const DWORD kRegistration = 0x02000000;
// The bits the sensor check watches: start key, cover, registration, feed, flapper.
const DWORD kCheckedBits = 0x87000400;

// Steps run back to back, each for its ms, and the last step holds once they are all spent. For
// example, steps of 100 and 200 ms give the second at 250 ms. An empty script gives null.
template <class Step> const Step* At(const std::vector<Step>& script, ULONGLONG start, ULONGLONG now)
{
    if (script.empty())
        return nullptr;
    ULONGLONG t = now - start;
    for (const Step& s : script)
    {
        if (t < s.ms)
            return &s;
        t -= s.ms;
    }
    return &script.back();
}

int DfdLight(SimDevice& device) { return int(device.Store().GetInt("dfd.light", SimSensors::kDfdLightIdle)); }
} // namespace

SimSensors& SimSensorsOf(SimDevice& device) { return device.Component<SimSensors>(); }

void SimPlayUss(SimDevice& device, std::vector<SimUssSample> script)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimSensors& s = SimSensorsOf(device);
    s.ussScript = std::move(script);
    s.ussStart = device.Now();
}

void SimPlayInputs(SimDevice& device, std::vector<SimInputStep> script)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimSensors& s = SimSensorsOf(device);
    s.inputScript = std::move(script);
    s.inputStart = device.Now();
}

// Writes the double-feed value block, with the same word at offsets 3 and 7. A stored coefficient
// c above the default lowers v by half the difference. A double-feed fault adds kDoubleFeedExtra,
// and v is held to 0..0xFFFF.
void SimSensorsSheetFed(SimDevice& device)
{
    // v = target + (c* - c) / 2, c the target word of the double-feed block.
    const std::vector<BYTE>* block = device.Store().FindBlob("dfd.block");
    const int c = block ? int(SimGetBe(*block, 6, 2)) : SimSensors::kDfdCoefficient;
    int v = SimSensors::kDfdTarget + (SimSensors::kDfdCoefficient - c) / 2;
    if (SimFaultsOf(device).doubleFeed)
        v += SimSensors::kDoubleFeedExtra;
    v = std::clamp(v, 0, 0xFFFF);
    std::vector<BYTE>& out = SimStatusOf(device).dfdValueBlock;
    out.resize(16);
    SimPutBe(out.data() + 3, DWORD(v), 2);
    SimPutBe(out.data() + 7, DWORD(v), 2);
}

bool SimCoverOpen(SimDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimSensors& s = SimSensorsOf(device);
    DWORD bits = SimVendorOf(device).sensorStatus;
    // Scripted input bits can open the cover as well as the fault or the stored status.
    if (const SimInputStep* step = At(s.inputScript, s.inputStart, device.Now()))
        bits |= step->bits;
    return SimFaultsOf(device).coverOpen || (bits & kCoverOpen);
}

namespace
{
// The status word as it reads now; a counted read moves the chatter on.
DWORD StatusWord(SimDevice& device, bool counted)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    SimPhysicalFaults& f = SimFaultsOf(device);
    SimSensors& s = SimSensorsOf(device);
    DWORD bits = SimVendorOf(device).sensorStatus | SimPaperBits(device);
    // Every status read, counted or a peek, uses up one queued registration reading.
    if (!f.registrationReads.empty())
    {
        if (f.registrationReads.front())
            bits |= kRegistration;
        f.registrationReads.pop_front();
    }
    if (const SimInputStep* step = At(s.inputScript, s.inputStart, device.Now()))
        bits |= step->bits;
    if (f.coverOpen)
        bits |= kCoverOpen;
    if (f.flapperSet)
        bits |= kFlapper;
    if (counted)
    {
        // With chatter on, every second counted read (odd statusReads) flips all the checked bits.
        if (f.sensorChatter && (s.statusReads & 1))
            bits ^= kCheckedBits;
        s.statusReads++;
    }
    // Stuck bits are forced on after any flip, so chatter never clears them.
    return bits | f.stuckBits;
}
} // namespace

DWORD SimSensorStatusNow(SimDevice& device) { return StatusWord(device, true); }

DWORD SimSensorStatusPeek(SimDevice& device) { return StatusWord(device, false); }

std::vector<BYTE> SimAdChannels(SimDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    std::vector<BYTE> ad = SimVendorOf(device).adValues;
    ad.resize(16);
    const SimPaperPath& p = SimPaperOf(device);
    const DWORD paper = SimPaperBits(device);
    // Channel 2: the feed sensor at its idle level, falling as the IR light rises (a receiver with
    // a pull-up) and lowered by a sheet over it. Channel 3: the feed unit's paper detect, at its
    // idle level without paper.
    int ch2 = ad[2];
    if (!SimSensorsOf(device).irReceiverDead)
        ch2 -= DfdLight(device) - SimSensors::kDfdLightIdle;
    if (paper & 0x01000100)
        ch2 -= SimSensors::kFeedPaper;
    // Every tenth A/D read adds the flicker offset to channel 2.
    if (++SimSensorsOf(device).adReads % 10 == 0)
        ch2 += SimFaultsOf(device).feedSensorFlicker;
    ad[2] = BYTE(std::clamp(ch2, 0, 255));
    if (!p.tray.empty() || p.sheet)
        ad[3] = BYTE(SimSensors::kPaperDetectWithPaper);
    return ad;
}

std::vector<BYTE> SimUssPage(SimDevice& device)
{
    std::lock_guard<std::recursive_mutex> lock(device.Mutex());
    const SimPhysicalFaults& f = SimFaultsOf(device);
    SimSensors& s = SimSensorsOf(device);
    std::vector<BYTE> page = SimVendorOf(device).ussPage;
    page.resize(128);
    page[7] = f.ussSonic;
    page[8] = f.ussNoise;
    if (const SimUssSample* sample = At(s.ussScript, s.ussStart, device.Now()))
    {
        page[7] = sample->sonic;
        page[8] = sample->noise;
    }
    const bool inPath = SimPaperOf(device).sheet.has_value() && !SimPaperEjected(device);
    // With a sheet in the path, byte 10 is the sonic level halved, or quartered under a double
    // feed, so 200 becomes 100 or 50.
    page[10] = inPath ? BYTE(page[7] / (f.doubleFeed ? 4 : 2)) : page[7];
    page[42] = 0;
    if (inPath)
    {
        page[42] |= 0x04;
        if (f.doubleFeed)
            page[42] |= 0x80 | 0x08;
    }
    return page;
}
