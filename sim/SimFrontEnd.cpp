/*
 * Turns a row of reflectances into the 12-bit samples of one sensor plane. It combines per-cell
 * response and dark tables built once from a fixed seed, LED light per colour, the faults, the AFE
 * gain and offset registers, hashed noise and, when the unit corrects, the host's shading tables.
 * The same setup, variant and faults always give the same samples.
 */
#include "SimFrontEnd.h"

#include <algorithm>
#include <cmath>

#include "SimBytes.h"

namespace
{
constexpr unsigned long long kSeed = 0x5C48480ULL;
constexpr double kPrnuSpan = 0.02; // cells within +-2 % of the mean response
constexpr double kDsnuSpan = 0.01; // dark cells within +-1 % of D0
constexpr double kNoiseSpan = 0.75; // noise: the sum of two uniform steps, within +-1.5 counts
constexpr double kBadCell = 0.3;   // response of a defective cell

// Spreads each input bit over the whole 64-bit result, so neighbouring keys give unrelated values.
unsigned long long Mix(unsigned long long x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Uniform in [-1, 1).
double Unit(unsigned long long h) { return double(h >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

bool IsBadCell(int x, double rate)
{
    // Marks a fraction rate of the cells, evenly spread: at 0.25 the floors of (x + 1) x 0.25 and
    // x x 0.25 differ at x = 3, 7, 11; a rate of 1 or more marks every cell.
    return rate > 0 && std::floor((x + 1) * rate) != std::floor(x * rate);
}
} // namespace

SimAfeRegisters SimAfeRegisters::FromPage(const std::vector<BYTE>& page)
{
    SimAfeRegisters r;
    for (int s = 0; s < 2; s++)
        for (int c = 0; c < 3; c++)
        {
            const size_t base = size_t(s) * 20;
            // Each side takes 20 bytes: gain at 0-2, offset at 4-6 and LED words at 8-13. Gain and
            // offset bytes past the end of a short page read as 0.
            r.gain[s][c] = base + c < page.size() ? page[base + c] : 0;
            r.offset[s][c] = base + 4 + c < page.size() ? page[base + 4 + c] : 0;
            // The register holds 13 bits; larger words saturate.
            r.led[s][c] = int(std::min<DWORD>(SimGetBe(page, base + 8 + 2 * c, 2), 8191));
        }
    return r;
}

SimFrontEnd::SimFrontEnd()
{
    for (int s = 0; s < 2; s++)
        for (int c = 0; c < 3; c++)
        {
            m_prnu[s][c].resize(kNativePixels);
            m_dsnu[s][c].resize(kNativePixels);
            for (int x = 0; x < kNativePixels; x++)
            {
                // Side and colour go above bit 32 and the cell below it, so each of the six planes
                // gets its own values.
                const unsigned long long key = kSeed ^ (unsigned long long)(s * 3 + c) << 32 ^ unsigned(x);
                m_prnu[s][c][size_t(x)] = float(1.0 + kPrnuSpan * Unit(Mix(key)));
                m_dsnu[s][c][size_t(x)] = float(kDsnuSpan * Unit(Mix(key ^ 0xD5D5D5D5ULL << 40)));
            }
        }
}

// At g = 0 the two factors cancel: (656 / 351) x (351 / 656) = 1.
double SimFrontEnd::Gain(int g) { return ((3.0 * g + 656) / (351.0 - g)) * (351.0 / 656.0); }

// At g = 0 one offset step is 4096 / 562.5, about 7.28 counts.
double SimFrontEnd::OffsetStep(int g) { return (4096.0 / 562.5) * 288.3 / (288.3 - g); }

double SimFrontEnd::Responsivity(int colour)
{
    // Chosen so that the brightest cell on the backing reads 2048 x ref / LED word at the LED
    // words a healthy unit adjusts to (2860, 5155, 3150 at 600 dpi).
    static const double k[3] = {0.7801, 0.4328, 0.7083};
    return k[colour];
}

void SimFrontEnd::Samples(const SimLineSetup& setup, const SimPhysicalFaults& faults, int side, int colour,
                          const float* reflectance, unsigned variant, WORD* out) const
{
    const double bin = setup.xres <= 300 ? 2.0 : 1.0;
    const int regColour = setup.gray ? 0 : colour;
    const double gf = Gain(setup.afe.gain[side][regColour]);
    const double offset = OffsetStep(setup.afe.gain[side][regColour]) * setup.afe.offset[side][regColour];
    const double d0 = faults.darkLevel[side];

    // Light per colour reaching this plane, before the cell's response and the reflectance.
    double light[3] = {};
    for (int c = 0; c < 3; c++)
    {
        // A colour plane takes only its own LED; gray sums every lit one.
        if (!setup.gray && c != colour)
            continue;
        if (setup.lit[side][c] && !faults.deadSide[side])
            light[c] = setup.afe.led[side][c] * Responsivity(c) * bin * faults.ledStrength[side][c];
    }
    double leak = 0;
    if (faults.crossTalk > 0 && faults.crossTalkSide >= 0 && faults.crossTalkColour >= 0)
    {
        const int ss = faults.crossTalkSide, cc = faults.crossTalkColour;
        // Light leaks only into a plane that the source LED does not belong to: one on the same
        // side, or one on the other side when crossTalkOtherSide is set.
        const bool samePlane = ss == side && (setup.gray || cc == colour);
        const bool reaches = (ss == side && !samePlane) || (ss != side && faults.crossTalkOtherSide);
        if (reaches && setup.lit[ss][cc] && !faults.deadSide[ss])
            leak = faults.crossTalk * setup.afe.led[ss][cc] * Responsivity(cc) * bin * faults.ledStrength[ss][cc];
    }
    const bool stuck = faults.stuckSide == side && (setup.gray || faults.stuckColour == colour);
    const bool badPlane = faults.badPixelSide == side && (setup.gray || faults.badPixelColour == colour);

    const std::vector<WORD>* darkTable = nullptr;
    const std::vector<WORD>* whiteTable = nullptr;
    if (setup.corrected && setup.shading)
    {
        // Colour c uses code c x 4 for white and the same code with bit 6 set for dark; gray uses
        // colour 0's tables.
        const BYTE code = BYTE(regColour << 2);
        auto d = setup.shading->find(BYTE(code | 0x40));
        auto w = setup.shading->find(code);
        darkTable = d != setup.shading->end() ? &d->second : nullptr;
        whiteTable = w != setup.shading->end() ? &w->second : nullptr;
    }

    // The variant and the plane pick the noise, so the same variant repeats it exactly.
    const unsigned long long noiseKey = kSeed ^ (unsigned long long)variant << 40 ^
                                        (unsigned long long)(side * 4 + colour) << 56;
    for (int x = 0; x < setup.pixels; x++)
    {
        if (stuck && IsBadCell(x, faults.stuckRate))
        {
            out[x] = kMaxLevel;
            continue;
        }
        // At 300 dpi, pixel 10 of a window starting at 0 uses cell 20; the index is clamped to the
        // last cell.
        const int native = std::min(kNativePixels - 1, (x + setup.firstPixel) * 600 / std::max(setup.xres, 1));
        double signal = 0;
        double dark = d0;
        for (int c = 0; c < 3; c++)
        {
            if (light[c] == 0)
                continue;
            // With correction on, the cell tables are left out, and every cell answers the mean
            // response and dark.
            const double cell = setup.corrected ? 1.0 : m_prnu[side][c][size_t(native)];
            signal += light[c] * cell;
        }
        if (leak > 0)
            signal += leak;
        if (badPlane && IsBadCell(x, faults.badPixelRate))
            signal *= kBadCell;
        signal *= reflectance[x];
        if (!setup.corrected)
            dark *= 1.0 + m_dsnu[side][regColour][size_t(native)];
        const unsigned long long h = Mix(noiseKey ^ unsigned(x));
        const double noise = kNoiseSpan * (Unit(h) + Unit(Mix(h)));
        double v = gf * (signal + dark) - offset + noise;
        if (darkTable || whiteTable)
        {
            const size_t i = size_t(x);
            const double black = darkTable && i < darkTable->size() ? (*darkTable)[i] : 0;
            // A missing white table acts as 256, a gain of 1; a missing dark table subtracts
            // nothing.
            const double white = whiteTable && i < whiteTable->size() ? (*whiteTable)[i] : 256;
            v = (v - black) * white / 256.0;
        }
        // Rounded half away from zero as lround does for every level that is kept; a library call per
        // sample was a good part of a measuring scan's time.
        out[x] = !(v > 0) ? WORD(0) : v >= kMaxLevel ? WORD(kMaxLevel) : WORD(v + 0.5);
    }
}
