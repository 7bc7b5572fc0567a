// CSize: a SIZE with the MFC operations.
#pragma once

#include "WinTypes.h"

class CSize : public SIZE
{
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
    // The implicit conversion from SIZE lets the operators accept a plain SIZE or a CSize.
    CSize(SIZE s) : SIZE(s) {}

    bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const { return !(*this == s); }
    // Adds each component on its own: CSize(3, 4) + SIZE{1, 2} gives (4, 6).
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
};
