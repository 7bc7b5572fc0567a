/*
 * Table tests for the geometry helpers. CImageRect is x, y, width, height with exclusive right and
 * bottom edges; its Intersect and Contains are checked, including edges whose sums pass INT_MAX.
 * CCornerRect equality, Copy and IsDegenerate follow. CFraction and CFractionRect cases pin down
 * reduction to lowest terms with a positive denominator, the sign rule of Gcd, and ordering by
 * 64-bit cross products.
 */
#include "CCornerRect.h"
#include "CFraction.h"
#include "CFractionRect.h"
#include "CImageRect.h"

#include <climits>

#include <gtest/gtest.h>

namespace
{
struct IntersectCase
{
    CImageRect a, b;
    int x, y, w, h;
};

TEST(CImageRect, IntersectClipsToTheCommonPart)
{
    // Without overlap the result keeps the larger left and top (20, 20) at zero size. In the last
    // case b's right edge is INT_MAX - 5 + INT_MAX, which no int holds, yet the width must come
    // out as 5.
    const IntersectCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, 5, 5, 5, 5},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, 20, 20, 0, 0},
        {{0, 0, 10, 10}, {-10, 2, 15, 3}, 0, 2, 5, 3},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, 2, 3, 4, 5},
        {{0, 0, INT_MAX, 10}, {INT_MAX - 5, 0, INT_MAX, 10}, INT_MAX - 5, 0, 5, 10}, // edges past INT_MAX
    };
    for (const IntersectCase& c : cases)
    {
        CImageRect r = c.a;
        r.Intersect(c.b);
        EXPECT_EQ(r.GetX(), c.x);
        EXPECT_EQ(r.GetY(), c.y);
        EXPECT_EQ(r.GetWidth(), c.w);
        EXPECT_EQ(r.GetHeight(), c.h);
    }
}

TEST(CImageRect, ContainsNeedsBothCornersInside)
{
    const CImageRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(CImageRect(0, 0, 10, 10)));
    EXPECT_TRUE(r.Contains(CImageRect(2, 2, 3, 3)));
    // The right edge is 5 + 6 = 11, past 10.
    EXPECT_FALSE(r.Contains(CImageRect(5, 5, 6, 5)));
    EXPECT_FALSE(r.Contains(CImageRect(-1, 0, 2, 2)));
    EXPECT_EQ(r.GetRight(), 10);
    EXPECT_EQ(CImageRect(3, 4, 5, 6).GetBottom(), 10);
}

TEST(CCornerRect, EqualityAndDegenerate)
{
    CCornerRect a(1, 2, 3, 4), b;
    EXPECT_FALSE(a == b);
    b.Copy(a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.IsDegenerate());
    // Only coinciding corners count as degenerate; a zero-width rectangle with different corners
    // does not.
    EXPECT_TRUE(CCornerRect(5, 6, 5, 6).IsDegenerate());
    EXPECT_FALSE(CCornerRect(5, 6, 5, 7).IsDegenerate());
}

TEST(CFraction, ConstructionReduces)
{
    struct
    {
        int num, den, rn, rd;
    } const cases[] = {{6, -4, -3, 2}, {0, 7, 0, 1},   {5, 0, 5, 1},
                       {0, -5, 0, 1},  {4, -6, -2, 3}, {-4, -6, 2, 3},
                       {-9, 3, -3, 1}, {7, 1, 7, 1},   {INT_MIN, 2, INT_MIN / 2, 1}};
    for (const auto& c : cases)
    {
        CFraction f(c.num, c.den);
        EXPECT_EQ(f.GetNumerator(), c.rn) << c.num << "/" << c.den;
        EXPECT_EQ(f.GetDenominator(), c.rd) << c.num << "/" << c.den;
    }
}

TEST(CFraction, GcdKeepsTheRemainderSigns)
{
    EXPECT_EQ(CFraction::Gcd(6, -4), 2);
    // The result takes the first argument's sign, as the remainders of C++ % do.
    EXPECT_EQ(CFraction::Gcd(-6, 4), -2);
    EXPECT_EQ(CFraction::Gcd(12, 18), 6);
    EXPECT_EQ(CFraction::Gcd(5, 0), 5);
    EXPECT_EQ(CFraction::Gcd(INT_MIN, -1), -1); // defined, not a trap
}

TEST(CFraction, LessComparesCrossProductsIn64Bits)
{
    EXPECT_TRUE(CFraction(1, 3) < CFraction(1, 2));
    EXPECT_FALSE(CFraction(1, 2) < CFraction(2, 4));
    EXPECT_TRUE(CFraction(-1, 2) < CFraction(0, 1));
    // 2^30 / (2^30 - 1) against 2^30 / (2^30 - 3): the products overflow 32 bits.
    EXPECT_TRUE(CFraction(1 << 30, (1 << 30) - 1) < CFraction(1 << 30, (1 << 30) - 3));
    EXPECT_FALSE(CFraction(1 << 30, (1 << 30) - 3) < CFraction(1 << 30, (1 << 30) - 1));
}

TEST(CFractionRect, EveryPairIsReduced)
{
    CFractionRect r;
    // Eight integers make four fractions: 2/4 becomes 1/2, 6/-4 becomes -3/2, 0/9 becomes 0/1, and
    // 10/5 becomes 2/1.
    r.Set(2, 4, 6, -4, 0, 9, 10, 5);
    EXPECT_EQ(r.Get(0).GetNumerator(), 1);
    EXPECT_EQ(r.Get(0).GetDenominator(), 2);
    EXPECT_EQ(r.Get(1).GetNumerator(), -3);
    EXPECT_EQ(r.Get(2).GetDenominator(), 1);
    EXPECT_EQ(r.Get(3).GetNumerator(), 2);
    EXPECT_EQ(r.Get(3).GetDenominator(), 1);
}
} // namespace
