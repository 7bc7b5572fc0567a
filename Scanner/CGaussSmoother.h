// A Gaussian smoothing of one line of 32-bit values whose standard deviation follows the position
// in the line, with the kernels of every standard deviation kept for lines of one length.
#pragma once

#include <memory>

#include "WinTypes.h"

class CGaussSmoother
{
public:
    enum
    {
        MAX_SIGMA = 199,
        KERNEL_SLOTS = MAX_SIGMA + 1 // slot 0 stays empty
    };

    CGaussSmoother();
    ~CGaussSmoother();
    CGaussSmoother(const CGaussSmoother&) = delete;
    CGaussSmoother& operator=(const CGaussSmoother&) = delete;

    void Clear();
    // Kernels of length 2n + 1 for every standard deviation; nothing is done when they are
    // already built for n. -1 (no kernels left) when memory runs out.
    int BuildKernels(int n);
    // out[i] = the weighted mean of in around i, the line mirrored at both ends; dpi scales the
    // standard deviation. -1 when no kernels are built. The unused argument keeps the callers'
    // argument order.
    int Smooth(DWORD* out, const DWORD* in, int n, int unused, int dpi);

    // The standard deviation at position i of n at the resolution, within 1..MAX_SIGMA.
    static int SigmaAt(int i, int n, int dpi);

    int GetLength() const { return m_nLength; }
    const double* GetKernel(int sigma) const;
    double GetKernelSum(int sigma) const;

private:
    std::unique_ptr<double[]> m_pKernels[KERNEL_SLOTS];
    double m_dSums[KERNEL_SLOTS];
    // The last j whose weight is not 0: taps beyond it add nothing.
    int m_nReach[KERNEL_SLOTS];
    int m_nLength;
};

// A smoother for one call: built, used and freed.
int GaussSmooth(DWORD* out, const DWORD* in, int n, int unused, int dpi);
