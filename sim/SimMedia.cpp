/*
 * Builds the preset sheets by changing SimSheet's defaults, and gives each face's reflectance at a
 * point along the sheet.
 */
#include "SimMedia.h"

#include <cmath>

SimSheet SimSheet::White()
{
    SimSheet s;
    s.kind = "white";
    return s;
}

SimSheet SimSheet::RegistChart()
{
    SimSheet s;
    s.front.leadLevel = 0.05;
    s.front.leadMm = 15;
    s.front.body = 0.80;
    s.front.trailLevel = 0.80;
    s.back = s.front;
    s.postFill = SimMediaLevels::kBlack;
    s.kind = "regist";
    return s;
}

SimSheet SimSheet::ScaleChart()
{
    SimSheet s;
    s.lengthMm = 277.5;
    s.front.leadLevel = s.front.body = s.front.trailLevel = 0.05;
    s.back = s.front;
    s.kind = "scale";
    return s;
}

SimSheet SimSheet::Document()
{
    SimSheet s;
    s.front.stripePitchMm = 8;
    s.front.stripeMm = 2;
    s.back = s.front;
    s.kind = "document";
    return s;
}

double SimSheet::Level(int side, double mm, int* band) const
{
    const SimFace& f = side ? back : front;
    // Bands are tested in the order lead, trail, stripe, body, so the lead band wins where bands
    // overlap. With an 8 mm pitch and 2 mm stripes, 17 mm gives fmod 1 and band 4, while 20 mm
    // gives 4 and band 3.
    if (mm < f.leadMm)
    {
        *band = 1;
        return f.leadLevel;
    }
    if (mm >= lengthMm - f.trailMm)
    {
        *band = 2;
        return f.trailLevel;
    }
    if (f.stripePitchMm > 0 && std::fmod(mm, f.stripePitchMm) < f.stripeMm)
    {
        *band = 4;
        return f.stripeLevel;
    }
    *band = 3;
    return f.body;
}
