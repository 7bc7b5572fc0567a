// The image sensor and analog front end of the simulated scanner. Per side, colour and cell:
//   S   = L x k[s][c] x bin(dpi) x PRNU x reflectance      (dark-free signal, pre-gain counts)
//   D   = D0[s] x (1 + DSNU)                               (pre-gain dark)
//   out = clamp(0, 4095, Gf(g) x (S + D) - Ko(g) x o + noise)
// Gf and Ko are the exact inverses of the tool's gain and offset formulas, so each adjustment
// step lands in one pass. The cell tables and the noise come from a fixed seed.
#pragma once

#include <map>
#include <vector>

#include "SimPhysicalFaults.h"
#include "WinTypes.h"

// The registers of the adjust data page (E1): per side and colour R, G, B.
struct SimAfeRegisters
{
    int gain[2][3] = {};
    int offset[2][3] = {};
    int led[2][3] = {};

    static SimAfeRegisters FromPage(const std::vector<BYTE>& page);
};

struct SimLineSetup
{
    SimAfeRegisters afe;
    bool lit[2][3] = {};   // LEDs that light for this scan
    bool gray = false;     // one plane: the sum of the lit LEDs, through the red registers
    int xres = 600;
    int pixels = 0;        // per side
    int firstPixel = 0;    // the window's left edge, in pixels at xres
    bool corrected = false; // the unit's own shading correction (window byte 50 = 8)
    // Host shading tables by their code: bit 6 dark, bits 2-3 colour; both sides use the same.
    const std::map<BYTE, std::vector<WORD>>* shading = nullptr;
};

class SimFrontEnd
{
public:
    static constexpr int kNativePixels = 5104; // cells per side at 600 dpi
    static constexpr int kMaxLevel = 4095;

    SimFrontEnd();

    static double Gain(int g);       // Gf
    static double OffsetStep(int g); // Ko: counts per offset step
    // Light per LED step of a healthy cell at 600 dpi on a reflectance of 1.
    static double Responsivity(int colour);

    // The 12-bit samples of one plane (colour 0-2; any for gray) of one side, for a row of
    // reflectances (setup.pixels of them). Variant picks one of the seeded noise patterns.
    void Samples(const SimLineSetup& setup, const SimPhysicalFaults& faults, int side, int colour,
                 const float* reflectance, unsigned variant, WORD* out) const;

private:
    std::vector<float> m_prnu[2][3];
    std::vector<float> m_dsnu[2][3];
};
