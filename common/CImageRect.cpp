/*
 * Clips rectangles with their far edges widened to 64 bits.
 */
#include "CImageRect.h"

#include <algorithm>
#include <cstdint>

namespace
{
// Edges in 64 bits, so rectangles near the int limits cannot overflow.
int64_t Right(int64_t x, int w)
{
    return x + w;
}
} // namespace

CImageRect& CImageRect::Intersect(const CImageRect& other)
{
    // Example: (0,0,10,10) with (20,5,5,5) gives x 20, y 5 and right edge 10, so width 0; the
    // origin keeps the larger corner even when empty.
    int64_t x = std::max(m_x, other.m_x);
    int64_t y = std::max(m_y, other.m_y);
    int64_t r = std::min(Right(m_x, m_nWidth), Right(other.m_x, other.m_nWidth));
    int64_t b = std::min(Right(m_y, m_nHeight), Right(other.m_y, other.m_nHeight));
    m_x = int(x);
    m_y = int(y);
    m_nWidth = int(std::max<int64_t>(r - x, 0));
    m_nHeight = int(std::max<int64_t>(b - y, 0));
    return *this;
}

BOOL CImageRect::Contains(const CImageRect& other) const
{
    // Edges count as inside, so a rectangle contains itself.
    return other.m_x >= m_x && other.m_y >= m_y && Right(other.m_x, other.m_nWidth) <= Right(m_x, m_nWidth) &&
           Right(other.m_y, other.m_nHeight) <= Right(m_y, m_nHeight);
}
