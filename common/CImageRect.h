// The rectangle that clips image copies.
#pragma once

#include "WinTypes.h"

class CImageRect
{
public:
    CImageRect() = default;
    CImageRect(int x, int y, int nWidth, int nHeight) : m_x(x), m_y(y), m_nWidth(nWidth), m_nHeight(nHeight)
    {
    }
    CImageRect(const CImageRect&) = default;
    CImageRect& operator=(const CImageRect&) = default;

    // Becomes the common part of both rectangles; an empty result has width and height 0.
    CImageRect& Intersect(const CImageRect& other);
    BOOL Contains(const CImageRect& other) const;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetRight() const { return m_x + m_nWidth; }
    int GetBottom() const { return m_y + m_nHeight; }

private:
    int m_x = 0;
    int m_y = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
