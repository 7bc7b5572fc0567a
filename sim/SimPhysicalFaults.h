// Named physical faults of the simulated scanner, over a healthy default. A test changes one field
// (or a row of a table of them) through SimFaultsOf; the models read them at every command.
#pragma once

#include <deque>

#include "WinTypes.h"

class SimDevice;

struct SimPhysicalFaults
{
    // Image sensor and front end.
    bool deadSide[2] = {false, false};                // no LED of the side gives light
    double ledStrength[2][3] = {{1, 1, 1}, {1, 1, 1}}; // fraction of the nominal light per LED
    double darkLevel[2] = {154, 154};                 // pre-gain dark level D0 per side
    int stuckSide = -1;                               // with stuckColour: a plane that reads 4095
    int stuckColour = -1;
    double stuckRate = 1;                             // share of that plane's cells that do, 0..1
    int badPixelSide = -1;                            // with badPixelColour: dead cells in a plane
    int badPixelColour = -1;
    double badPixelRate = 0;                          // share of the plane's cells, 0..1
    int crossTalkSide = -1;                           // with crossTalkColour: an LED leaking light
    int crossTalkColour = -1;
    double crossTalk = 0;                             // into the other planes (and the other side)
    bool crossTalkOtherSide = false;

    // Image transfer.
    DWORD residueExtra = 0;     // added to the residue of the short READ that ends a page
    DWORD partialLineBytes = 0; // bytes of a trailing partial line after the last whole line
    int jamAtRead = 0;          // READ n (1-based) of a feed scan delivers half and jams (3/8000)

    // Paper path and mechanics.
    double feedFactor = 0.9975; // sheet length in lines against its true length
    int leadingOffset = 80;     // E_on, 600-dpi dots before the leading edge
    int trailingOffset = 80;    // F_off, 600-dpi dots after the trailing edge
    bool edgeOneColumn = false; // the sheets' bands cover only the left half: one column sees an edge
    // A side guide set wrong: sheets run this far off the middle of the path, toward the last cell.
    double sheetShiftMm = 0;
    bool flapperSet = false;    // status bit 10: the U-turn path is not selected
    bool coverOpen = false;     // status bit 26 and bit 2
    bool noEject = false;       // the sheet never leaves the exit (0xA1 stays 0)
    DWORD mainMotorError = 0;   // diagnostic code a main motor start fails with (0: runs)
    DWORD pickMotorError = 0;   // the same for the pick motor

    // Sensors.
    bool sensorChatter = false; // the paper and key bits flip at every status read
    DWORD stuckBits = 0;        // status bits that read as set whatever happens
    // The next status reads, one entry each, used up in turn: true sees a sheet on the
    // registration sensor (bit 25), false sees the path as it is. A sheet taken out late, or a
    // sensor that flickers, read by read.
    std::deque<bool> registrationReads;
    DWORD sensorReplyBytes = 4; // bytes the status word reply carries
    BYTE ussSonic = 130;        // ultrasonic level without paper
    BYTE ussNoise = 10;
    DWORD ussReplyBytes = 128;
    bool doubleFeed = false;    // every fed sheet is two sheets on top of each other
    WORD feedInitialValue = 2000;
    // A/D channel 2 (the feed sensor) reads this much higher at every tenth A/D read (the 10th,
    // 20th, ...): a sensor that flickers now and then, so a mean of ten reads is not one read.
    int feedSensorFlicker = 0;
};

SimPhysicalFaults& SimFaultsOf(SimDevice& device);
