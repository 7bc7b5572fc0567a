// Register arithmetic of the analog front end and of the LED searches, apart from any scan so
// that each rule can be checked on its own. Results are limited to what their register holds.
#pragma once

#include "WinTypes.h"

enum
{
    AFE_REGISTER_MAX = 255,
    LED_VALUE_MAX = 8191
};

// Second-generation offset of a feeder sensor; logs its arguments.
int GetOffsetRegister_Feeder(int level, int gain, int offset, int target);
// Second-generation offset of the SX-H480 front end.
int GetOffsetRegister_H480(int level, int gain, int offset, int target);
// Second-generation gain; logs its arguments.
int GetGainRegister(int level, int gain, int target);
// The SX-H480 counterpart of GetGainRegister; no adjustment uses it.
int GetGainRegister_H480(int level, int gain, int target);

// The value at e of the straight line through (b, a) and (d, c); 0 when e is 0 or b equals d.
int InterpolateLED(int a, int b, int c, int d, int e);
// target x reference / level for a level that is not 0.
int ScaleLED(int target, int reference, int level);

// First-generation offset of one channel: the trial offset while the dark level lies within
// [minLevel, maxLevel], else the offset that moves it there. Below minLevel it comes out
// negative, which the caller reports.
int FirstOffsetRegister(int level, int gain, int trial, int minLevel, int maxLevel);
// One first-generation gain update towards the white target.
int FirstGainRegister(int gain, int level, int target, int maxGain);

// One side of the LED step search.
struct LEDStepSide
{
    int nLED = 0;
    int nStep = 0;
    BOOL bDone = FALSE;

    // The first pass scales the start value by target / light.
    void First(int start, int target, int largest, int dark);
    // Every later pass steps towards the target; level is the light above the dark level.
    void Next(int level, int target, int tolerance);
};
