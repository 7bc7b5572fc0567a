/*
 * Turns measured sensor levels into new front-end gain and offset register values and new LED
 * drive values. Most integer formulas widen to 64 bits before multiplying and pass through Clamp
 * into the register's range; the H480 pair works in double and truncates before clamping, and the
 * two first-generation register formulas only cap from above. LEDStepSide keeps the drive value,
 * step and done flag between calls: First sets the starting value, then Next runs once per
 * measurement until bDone is set.
 */
#include "AfeFormulas.h"

#include <algorithm>
#include <cstdlib>

#include "DebugLog.h"

namespace
{
// Limits a 64-bit result to [0, high] before narrowing, so a negative or oversized value never
// wraps in the int cast; Clamp(300, 255) gives 255 and Clamp(-5, 255) gives 0.
int Clamp(long long v, int high) { return int(std::clamp<long long>(v, 0, high)); }
} // namespace

int GetOffsetRegister_Feeder(int level, int gain, int offset, int target)
{
    LogPrintf("\tGetOffsetRegister_Feeder(%d, %d, %d, %d)\n", level, gain, offset, target);
    // When level equals target the correction term is 0 and the offset stays. With level 100 above
    // target, gain 100 and offset 50, the term is 100*251*156/382400 = 10, giving 60.
    const long long v = offset + (long long)(level - target) * (351 - gain) * 156 / (1200LL * gain + 262400);
    return Clamp(v, AFE_REGISTER_MAX);
}

int GetOffsetRegister_H480(int level, int gain, int offset, int target)
{
    double k = 416 / (288.3 - gain);
    k = k / 1.4429413805064168;
    k = k * -2.4;
    k = 1350 / k;
    const double v = offset - ((level - target) * 0.000244140625) * k;
    return Clamp((long long)v, AFE_REGISTER_MAX);
}

int GetGainRegister(int level, int gain, int target)
{
    LogPrintf("\tGetGainRegister(%d, %d, %d)\n", level, gain, target);
    const long long p = (3LL * gain + 656) * target;
    const long long q = (351LL - gain) * level;
    // The target is a fixed point. With level equal to target, both numerator and divisor scale by
    // 1709*target, so the current gain comes back unchanged.
    return Clamp((351 * p - 656 * q) / (p + 3 * q), AFE_REGISTER_MAX);
}

int GetGainRegister_H480(int level, int gain, int target)
{
    const double v = 288.3 - level * 288.3 / ((416 / (288.3 - gain) / 1.4429413805064168) * target);
    return Clamp((long long)v, AFE_REGISTER_MAX);
}

int InterpolateLED(int a, int b, int c, int d, int e)
{
    if (e == 0 || b == d)
        return 0;
    // This is a + (c - a)(e - b)/(d - b) put over one common divisor and truncated once; for (b,a)
    // = (1000,100), (d,c) = (3000,300) and e = 2000 it gives 200.
    const long long v = ((long long)(c - a) * e - (long long)b * c + (long long)a * d) / (d - b);
    return Clamp(v, LED_VALUE_MAX);
}

int ScaleLED(int target, int reference, int level)
{
    return Clamp((long long)target * reference / level, LED_VALUE_MAX);
}

int FirstOffsetRegister(int level, int gain, int trial, int minLevel, int maxLevel)
{
    if (minLevel <= level && level <= maxLevel)
        return trial;
    // 64 bits: a dark level above about 3200 at gain 0 overflows 32.
    const long long v = (335LL - gain) * (level - minLevel) * 2000 / 2743650;
    return int(std::min<long long>(v, AFE_REGISTER_MAX));
}

int FirstGainRegister(int gain, int level, int target, int maxGain)
{
    const long long x = (335LL - gain) * level * 335 / target;
    // Level equal to target returns the current gain. Gain 135, level 1000 and target 2000 give x
    // = 33500 and a new gain of 235. The result is only capped at maxGain, not floored.
    const long long g = 335 - x / 335;
    return int(std::min<long long>(g, maxGain));
}

void LEDStepSide::First(int start, int target, int largest, int dark)
{
    // A largest level at or below dark would divide by 0 or a negative number, so 1 keeps the
    // scale defined. Start 1000, target 3000, largest 2200 and dark 200 give 1500.
    const long long divisor = largest > dark ? largest - dark : 1;
    nLED = int(std::min<long long>((long long)start * target / divisor, LED_VALUE_MAX));
}

void LEDStepSide::Next(int level, int target, int tolerance)
{
    // A value held at either limit cannot move further, so the side stops there before any
    // deviation is measured.
    if (nLED >= LED_VALUE_MAX)
    {
        nLED = LED_VALUE_MAX;
        bDone = TRUE;
        return;
    }
    if (nLED <= 1)
    {
        nLED = 1;
        bDone = TRUE;
        return;
    }
    int smaller = std::min(level, target);
    if (smaller == 0)
        smaller = 1;
    // The deviation is a whole percentage of the smaller of level and target: level 1500 against
    // target 2000 gives 500*100/1500 = 33.
    const long long deviation = std::llabs((long long)level - target) * 100 / smaller;
    if (deviation <= tolerance)
    {
        bDone = TRUE;
        return;
    }
    long long led = nLED;
    if (level > target)
    {
        if (led > nStep)
            led -= nStep;
    }
    else
    {
        // 64 bits: the deviation reaches about 4e5 when the light is near the dark level.
        led += std::max<long long>(led * deviation / 100, nStep);
    }
    nLED = int(std::min<long long>(led, LED_VALUE_MAX));
    // The step halves only once the deviation is near the tolerance, and the search ends when the
    // step reaches 1, so a large step never shrinks while the light is still far off.
    if (deviation < tolerance + 3)
        nStep = std::max(1, nStep / 2);
    if (nStep == 1)
        bDone = TRUE;
}
