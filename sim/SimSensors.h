// The simulated scanner's sensors: the A/D channels, the double-feed value latched per fed sheet,
// the ultrasonic page, and a timed script of keys, cover and flapper for the sensor checks.
#pragma once

#include <vector>

#include "WinTypes.h"

class SimDevice;

struct SimUssSample
{
    DWORD ms = 100; // how long the sample holds
    BYTE sonic = 130;
    BYTE noise = 10;
};

struct SimInputStep
{
    DWORD ms = 0;  // how long the bits hold
    DWORD bits = 0; // status bits set meanwhile (keys, cover, flapper, paper sensors)
};

struct SimSensors
{
    // The IR light's power-on value, and how far a sheet over the feed sensor lowers channel 2.
    // The IR receiver pulls channel 2 down as more of its light arrives: one step per light step,
    // the idle level at the idle light.
    static constexpr int kDfdLightIdle = 80;
    static constexpr int kFeedPaper = 40;
    static constexpr int kPaperDetectWithPaper = 150;
    // The double-feed value settles at kDfdTarget when the block's target word is kDfdCoefficient.
    static constexpr int kDfdTarget = 107;
    static constexpr int kDfdCoefficient = 200;
    static constexpr int kDoubleFeedExtra = 60;

    std::vector<SimUssSample> ussScript;
    ULONGLONG ussStart = 0;
    std::vector<SimInputStep> inputScript;
    ULONGLONG inputStart = 0;
    unsigned statusReads = 0;
    unsigned adReads = 0;
    // A dead IR receiver: channel 2 no longer follows the light.
    bool irReceiverDead = false;
};

SimSensors& SimSensorsOf(SimDevice& device);

// Plays the samples from now on; the last one holds after the end.
void SimPlayUss(SimDevice& device, std::vector<SimUssSample> script);
void SimPlayInputs(SimDevice& device, std::vector<SimInputStep> script);

// Latches the double-feed reading of a sheet just picked.
void SimSensorsSheetFed(SimDevice& device);
// The cover bits (26 or 2) are set, by a fault, the harness or the input script.
bool SimCoverOpen(SimDevice& device);
// The status word, the 16 A/D channels and the ultrasonic page as they read now.
DWORD SimSensorStatusNow(SimDevice& device);
// The same word for an onlooker: no read of the unit, so a chattering sensor does not move on.
DWORD SimSensorStatusPeek(SimDevice& device);
std::vector<BYTE> SimAdChannels(SimDevice& device);
std::vector<BYTE> SimUssPage(SimDevice& device);
