#include "CGaussSmoother.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

CGaussSmoother::CGaussSmoother() : m_dSums{}, m_nReach{}, m_nLength(0) {}

CGaussSmoother::~CGaussSmoother() = default;

void CGaussSmoother::Clear()
{
    for (int s = 0; s < KERNEL_SLOTS; ++s)
    {
        m_pKernels[s].reset();
        m_dSums[s] = 0;
        m_nReach[s] = 0;
    }
    m_nLength = 0;
}

int CGaussSmoother::BuildKernels(int n)
{
    if (n < 1)
        return -1;
    const int length = 2 * n + 1;
    if (m_nLength == length)
        return 0;
    Clear();
    for (int s = 1; s <= MAX_SIGMA; ++s)
    {
        double* k = new (std::nothrow) double[size_t(length)];
        if (!k)
        {
            Clear();
            return -1;
        }
        m_pKernels[s].reset(k);
        k[n] = 1.0;
        double wings = 0;
        const double d = -2.0 * s * s;
        int reach = n;
        for (int j = 1; j <= n; ++j)
        {
            double w = std::exp(double(j) * j / d);
            // Past this the weights are subnormal, then 0: slow to make and to use, and far below
            // what any output can show.
            if (w < DBL_MIN)
            {
                reach = j - 1;
                std::fill(k, k + n - reach, 0.0);
                std::fill(k + n + reach + 1, k + length, 0.0);
                break;
            }
            k[n + j] = w;
            k[n - j] = w;
            wings += w;
        }
        m_dSums[s] = 1 + 2 * wings;
        m_nReach[s] = reach;
    }
    m_nLength = length;
    return 0;
}

const double* CGaussSmoother::GetKernel(int sigma) const
{
    return sigma >= 1 && sigma <= MAX_SIGMA ? m_pKernels[sigma].get() : NULL;
}

double CGaussSmoother::GetKernelSum(int sigma) const
{
    return sigma >= 1 && sigma <= MAX_SIGMA ? m_dSums[sigma] : 0;
}

int CGaussSmoother::SigmaAt(int i, int n, int dpi)
{
    const int p = int(int64_t(i) * 100 / n);
    int w = 11;
    if (p > 80 || p < 20)
    {
        const int e = p > 80 ? 5 * p - 439 : 61 - 5 * p;
        w = e <= 10 ? 10 : 11;
    }
    // Another resolution than the callers' 300 and 600 dpi would name a kernel that is not built.
    return std::clamp(int(int64_t(w) * dpi / 300), 1, int(MAX_SIGMA));
}

int CGaussSmoother::Smooth(DWORD* out, const DWORD* in, int n, int, int dpi)
{
    if (m_nLength == 0 || n < 1)
        return -1;
    if (m_nLength != 2 * n + 1 && BuildKernels(n) != 0)
        return -1;

    // The line mirrored once to each side (first value not repeated, last value repeated), so
    // every output is one contiguous dot product: ext[n + m] holds the value tap m reads.
    std::vector<double> ext(size_t(3 * n));
    for (int m = -n; m < 2 * n; ++m)
    {
        int f = m < 0 ? -m : m;
        if (f >= n)
            f = 2 * n - 1 - f;
        ext[size_t(n + m)] = double(in[f]);
    }

    for (int i = 0; i < n; ++i)
    {
        const int s = SigmaAt(i, n, dpi);
        const int reach = m_nReach[s];
        const double* k = m_pKernels[s].get() + (n - reach);
        const double* x = ext.data() + i + (n - reach); // tap -reach of position i
        const int taps = 2 * reach + 1;
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
        int t = 0;
        for (; t + 4 <= taps; t += 4)
        {
            a0 += k[t] * x[t];
            a1 += k[t + 1] * x[t + 1];
            a2 += k[t + 2] * x[t + 2];
            a3 += k[t + 3] * x[t + 3];
        }
        for (; t < taps; ++t)
            a0 += k[t] * x[t];
        const double v = ((a0 + a1) + (a2 + a3)) / m_dSums[s];
        out[i] = DWORD(int64_t(v));
    }
    return 0;
}

int GaussSmooth(DWORD* out, const DWORD* in, int n, int unused, int dpi)
{
    CGaussSmoother smoother;
    if (smoother.BuildKernels(n) != 0)
        return -1;
    return smoother.Smooth(out, in, n, unused, dpi);
}
