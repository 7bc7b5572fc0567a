#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CGaussSmoother.h"

namespace
{
double W(int j, int s)
{
    return std::exp(-double(j) * j / (2.0 * s * s));
}

double Sum(int n, int s)
{
    double sum = 1;
    for (int j = 1; j <= n; ++j)
        sum += 2 * W(j, s);
    return sum;
}

TEST(CGaussSmoother, SigmaFollowsThePositionAndTheResolution)
{
    struct
    {
        int i, n, dpi, sigma;
    } const cases[] = {
        {50, 100, 300, 11}, {20, 100, 300, 11},     {80, 100, 300, 11}, // the middle
        {0, 100, 300, 11},  {10, 100, 300, 11},     {11, 100, 300, 10}, {19, 100, 300, 10},
        {81, 100, 300, 10}, {89, 100, 300, 10},     {90, 100, 300, 11}, {99, 100, 300, 11},
        {15, 100, 600, 20}, {50, 100, 600, 22},     {5, 1000, 600, 22}, {50, 100, 20, 1},
        {50, 100, 10, 1},   {50, 100, 100000, 199}, // kept to the built kernels
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGaussSmoother::SigmaAt(c.i, c.n, c.dpi), c.sigma) << c.i << "/" << c.n << " at " << c.dpi;
}

TEST(CGaussSmoother, KernelsAreBuiltOncePerLength)
{
    CGaussSmoother g;
    EXPECT_EQ(g.GetLength(), 0);
    EXPECT_EQ(g.GetKernel(11), nullptr);
    ASSERT_EQ(g.BuildKernels(40), 0);
    EXPECT_EQ(g.GetLength(), 81);
    for (int s : {1, 11, 199})
    {
        const double* k = g.GetKernel(s);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k[40], 1.0);
        EXPECT_DOUBLE_EQ(k[40 + 7], W(7, s));
        EXPECT_EQ(k[40 - 7], k[40 + 7]);
        EXPECT_DOUBLE_EQ(g.GetKernelSum(s), Sum(40, s));
    }
    EXPECT_EQ(g.GetKernel(0), nullptr);

    const double* before = g.GetKernel(11);
    ASSERT_EQ(g.BuildKernels(40), 0);
    EXPECT_EQ(g.GetKernel(11), before) << "the same length keeps the kernels";

    // Smoothing a line of another length builds for it.
    std::vector<DWORD> in(10, 7), out(10);
    ASSERT_EQ(g.Smooth(out.data(), in.data(), 10, 0, 300), 0);
    EXPECT_EQ(g.GetLength(), 21);
    EXPECT_DOUBLE_EQ(g.GetKernelSum(11), Sum(10, 11));

    g.Clear();
    EXPECT_EQ(g.GetLength(), 0);
    EXPECT_EQ(g.GetKernel(11), nullptr);
    EXPECT_EQ(g.Smooth(out.data(), in.data(), 10, 0, 300), -1) << "no kernels built";
}

// Short lines, where every tap folds at one end or both, worked out tap by tap.
TEST(CGaussSmoother, TapsOutsideTheLineFoldBackIntoIt)
{
    CGaussSmoother g;
    // n = 1: the three taps all read the one value.
    ASSERT_EQ(g.BuildKernels(1), 0);
    DWORD one = 4000000000u, result = 0;
    ASSERT_EQ(g.Smooth(&result, &one, 1, 0, 300), 0);
    EXPECT_NEAR(double(result), 4000000000.0, 1.0);

    // n = 2, values a and b; s = 11 at both positions.
    const double a = 1000, b = 0;
    const DWORD in[2] = {1000, 0};
    DWORD out[2] = {};
    ASSERT_EQ(g.BuildKernels(2), 0);
    ASSERT_EQ(g.Smooth(out, in, 2, 0, 300), 0);
    const double w1 = W(1, 11), w2 = W(2, 11), s = Sum(2, 11);
    // i = 0: taps -2..2 read b (folded twice), b (mirror), a, b, b (mirror at the end).
    EXPECT_EQ(out[0], DWORD((w2 * b + w1 * b + a + w1 * b + w2 * b) / s));
    // i = 1: taps read b (mirror), a, b, b (the last value repeated), a (mirror at the end).
    EXPECT_EQ(out[1], DWORD((w2 * b + w1 * a + b + w1 * b + w2 * a) / s));
    EXPECT_NE(out[0], out[1]);
}

// A long line: a constant stays, an impulse spreads as the kernel of its position's sigma, and
// one at the first value is not repeated while one at the last value is.
TEST(CGaussSmoother, SmoothsKnownLines)
{
    const int n = 400;
    CGaussSmoother g;
    ASSERT_EQ(g.BuildKernels(n), 0);
    std::vector<DWORD> out(n);

    std::vector<DWORD> flat(n, 3000);
    ASSERT_EQ(g.Smooth(out.data(), flat.data(), n, 0, 600), 0);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(double(out[i]), 3000.0, 1.0) << i;

    const double A = 1e9;
    struct
    {
        int at; // impulse position
        int dpi;
    } const impulses[] = {{200, 300}, {200, 600}, {0, 300}, {n - 1, 300}, {200, 20}, {n - 1, 20}};
    for (const auto& c : impulses)
    {
        std::vector<DWORD> in(n, 0);
        in[size_t(c.at)] = DWORD(A);
        ASSERT_EQ(g.Smooth(out.data(), in.data(), n, 0, c.dpi), 0);
        for (int i : {0, 1, 30, 150, 190, 199, 200, 201, 215, 260, 370, 398, 399})
        {
            const int s = CGaussSmoother::SigmaAt(i, n, c.dpi);
            double weight = W(std::abs(i - c.at), s);
            if (c.at == n - 1)
                weight += W(n - i, s); // the mirror tap repeats the last value
            const double want = A * weight / Sum(n, s);
            EXPECT_NEAR(double(out[size_t(i)]), want, 1.0) << "impulse at " << c.at << ", position " << i;
        }
    }
}

TEST(CGaussSmoother, TheOneCallFormBuildsAndFrees)
{
    std::vector<DWORD> in(50, 0), out(50, 99);
    in[25] = 100000;
    EXPECT_EQ(GaussSmooth(out.data(), in.data(), 50, 0, 300), 0);
    EXPECT_NEAR(double(out[25]), 100000 / Sum(50, 11), 1.0);
    EXPECT_EQ(GaussSmooth(out.data(), in.data(), 0, 0, 300), -1);
}
} // namespace
