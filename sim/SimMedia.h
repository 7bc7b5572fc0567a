// The sheets the simulated scanner feeds: test sheets and plain documents, each with its length,
// width (centred in the path) and a reflectance profile along its length per face.
#pragma once

namespace SimMediaLevels
{
constexpr double kBacking = 0.90; // the path's backing plate under the scan line
constexpr double kBlack = 0.02;
} // namespace SimMediaLevels

struct SimFace
{
    double leadLevel = 0.80; // band at the leading edge
    double leadMm = 0;
    double body = 0.80;
    double trailLevel = 0.80; // band at the trailing edge
    double trailMm = 0;
    // Optional text-like stripes across the body: pitch 0 means none.
    double stripePitchMm = 0;
    double stripeMm = 0;
    double stripeLevel = 0.10;
};

struct SimSheet
{
    double lengthMm = 297;
    double widthMm = 210;
    SimFace front;
    SimFace back; // what the back side sees; a plain white back unless the sheet is printed on both
    // What the scan line sees after the trailing edge: negative means the backing.
    double postFill = -1;
    // What the operator calls it.
    const char* kind = "sheet";

    static SimSheet White();
    // Dark leading band and white body, black fill after it: both registration edges show.
    static SimSheet RegistChart();
    // A dark 277.5 mm sheet on the white backing: both scale edges show.
    static SimSheet ScaleChart();
    // An A4 page of text lines on both faces.
    static SimSheet Document();

    // Level of one face at a distance from the leading edge; the band index tells rows apart.
    double Level(int side, double mm, int* band) const;
};
