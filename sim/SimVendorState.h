// What the vendor commands switch and what they read back: motors, actuators, lamps, fan,
// imprinter, sensors and A/D channels. Stored calibration values live in the device's store.
#pragma once

#include <vector>

#include "WinTypes.h"

class SimDevice;

struct SimMotor
{
    bool running = false;
    WORD speed = 0;
    BYTE flags = 0; // the flag byte as sent
};

struct SimVendorState
{
    SimMotor mainMotor;
    SimMotor pickMotor;
    SimMotor flatBetMotor;
    bool jogRunning = false;
    WORD jogSpeed = 0;
    WORD jogSecond = 0;
    BYTE jogFlag = 0;
    BYTE actuators = 0;  // bit 0 clutch, 1 shutter, 2 flapper
    BYTE ledBits = 0;    // byte 0 of the LED state
    BYTE ledMode = 0;    // byte 2 of the LED state
    bool ledsOn = false; // the one-byte switch
    BYTE vendor54 = 0;
    bool fanOn = false;
    bool dfdAdjustOn = false;
    BYTE lastImprinterFlush = 0;
    int imprinterFlushes = 0;
    std::vector<BYTE> imprinterStatus = std::vector<BYTE>(10);
    BYTE vendorCD = 0;
    BYTE vendorDC = 0;
    int initializeCount = 0;
    int commandFA = 0;
    int commandFB = 0;
    DWORD sensorStatus = 0; // bits the harness sets; paper bits are added from the paper path
    std::vector<BYTE> adValues;
    std::vector<BYTE> ussPage;

    SimVendorState();
};

SimVendorState& SimVendorOf(SimDevice& device);
// The sensor status word with the paper path's bits.
DWORD SimSensorStatus(SimDevice& device);
