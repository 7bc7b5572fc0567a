// CPoint: a POINT with the MFC operations.
#pragma once

#include "WinTypes.h"

class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    // The implicit conversion from POINT lets every operator below take either a plain POINT or
    // another CPoint.
    CPoint(POINT p) : POINT(p) {}
    // Mouse messages pack the point into one value.
    explicit CPoint(LPARAM lp) : POINT{LONG(short(lp & 0xFFFF)), LONG(short((lp >> 16) & 0xFFFF))} {}

    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    bool operator==(POINT p) const { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const { return !(*this == p); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    // Each coordinate is taken on its own, so CPoint(5, 2) - POINT{1, 4} gives (4, -2).
    CPoint operator-(POINT p) const { return CPoint(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    CPoint& operator+=(POINT p)
    {
        Offset(p.x, p.y);
        return *this;
    }
    // Subtracting is Offset with both deltas negated, so the point changes in place and is
    // returned for chaining.
    CPoint& operator-=(POINT p)
    {
        Offset(-p.x, -p.y);
        return *this;
    }
};
