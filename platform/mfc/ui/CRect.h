// CRect: a RECT with the MFC operations (right and bottom are outside the rectangle).
#pragma once

#include <algorithm>

#include "CPoint.h"
#include "CSize.h"

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // A NULL pointer gives the all-zero rectangle instead of being read through.
    CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    // Point plus size: a top-left of (10, 20) with a size of 30x40 gives right 40 and bottom 60.
    CRect(POINT tl, SIZE s) : RECT{tl.x, tl.y, tl.x + s.cx, tl.y + s.cy} {}
    CRect(POINT tl, POINT br) : RECT{tl.x, tl.y, br.x, br.y} {}

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Width and Height are negative for a rectangle that is not normalized; IsRectEmpty counts
    // such rectangles as empty.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division rounds toward zero, so the center of (0, 0, 5, 5) is (2, 2).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // A width or height of zero or less counts as empty. IsRectNull only checks that all four
    // values are 0, so (5, 5, 5, 5) is empty but not null.
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // The left and top edges are inside and the right and bottom edges outside: (0, 0, 10, 10)
    // contains (0, 0) but not (10, 5).
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void InflateRect(int dx, int dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // Moves without resizing: right shifts by the same amount as left.
    void MoveToX(int x)
    {
        right += x - left;
        left = x;
    }
    void MoveToY(int y)
    {
        bottom += y - top;
        top = y;
    }
    void MoveToXY(int x, int y)
    {
        MoveToX(x);
        MoveToY(y);
    }
    // Swaps only the pair that is reversed: (10, 0, 0, 5) becomes (0, 0, 10, 5).
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Sets the overlap of a and b; with no overlap the result is reset to all zeros and FALSE is
    // returned. a or b may be this rectangle, since each edge reads only its own pair.
    BOOL IntersectRect(LPCRECT a, LPCRECT b)
    {
        left = std::max(a->left, b->left);
        top = std::max(a->top, b->top);
        right = std::min(a->right, b->right);
        bottom = std::min(a->bottom, b->bottom);
        if (IsRectEmpty())
        {
            SetRectEmpty();
            return FALSE;
        }
        return TRUE;
    }
    // Sets the smallest rectangle covering both. Unlike IntersectRect an empty result is kept and
    // only the FALSE reports it; empty inputs still widen the union with their edges.
    BOOL UnionRect(LPCRECT a, LPCRECT b)
    {
        left = std::min(a->left, b->left);
        top = std::min(a->top, b->top);
        right = std::max(a->right, b->right);
        bottom = std::max(a->bottom, b->bottom);
        return !IsRectEmpty();
    }
    bool operator==(const RECT& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const RECT& r) const { return !(*this == r); }
};
