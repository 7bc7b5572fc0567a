#include "CScannerZelto.h"

CScannerZelto::CScannerZelto() : CScsi(), CSTIIF(), CScanner() {}

CScannerZelto::~CScannerZelto() = default;

// Sibling models carry the dummy pixels of their sensor layouts at 300 and 600 dpi.
int CScannerZelto::GetLinePixels()
{
    const int full = GetMaxPixels();
    if (IsModelH480())
        return full;
    const bool narrowLayout = IsModelH390Group() && m_nSensorSubType == 2;
    if (wXResolution == 300)
        return full - (narrowLayout ? 40 : 256);
    if (wXResolution == 600)
        return full - (narrowLayout ? 80 : 512);
    return full;
}
