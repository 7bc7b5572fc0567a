// A rectangle given by two corners.
#pragma once

#include "WinTypes.h"

class CCornerRect
{
public:
    CCornerRect() = default;
    CCornerRect(int x1, int y1, int x2, int y2) { Set(x1, y1, x2, y2); }

    void Set(int x1, int y1, int x2, int y2)
    {
        m_x1 = x1;
        m_y1 = y1;
        m_x2 = x2;
        m_y2 = y2;
    }
    void Copy(const CCornerRect& other) { *this = other; }
    // Compares corner by corner, so the same area with its corners swapped is not equal.
    BOOL operator==(const CCornerRect& o) const
    {
        return m_x1 == o.m_x1 && m_y1 == o.m_y1 && m_x2 == o.m_x2 && m_y2 == o.m_y2;
    }
    // True only when both corners coincide, a single point; a zero-width line with different y
    // values is not degenerate.
    BOOL IsDegenerate() const { return m_x1 == m_x2 && m_y1 == m_y2; }

    int GetX1() const { return m_x1; }
    int GetY1() const { return m_y1; }
    int GetX2() const { return m_x2; }
    int GetY2() const { return m_y2; }

private:
    int m_x1 = 0;
    int m_y1 = 0;
    int m_x2 = 0;
    int m_y2 = 0;
};
