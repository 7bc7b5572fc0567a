// Smoothing the side curves of a light correction run: lines of 2552 (300 dpi) and 5104 (600 dpi)
// values, the kernels built once per length and then shared by every curve.
#include <benchmark/benchmark.h>

#include <vector>

#include "CGaussSmoother.h"

namespace
{
std::vector<DWORD> Curve(int n)
{
    std::vector<DWORD> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = DWORD(3000 + (i * 37) % 400);
    return v;
}

void BuildKernels(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state)
    {
        CGaussSmoother g;
        benchmark::DoNotOptimize(g.BuildKernels(n));
    }
}
BENCHMARK(BuildKernels)->Arg(2552)->Arg(5104)->Unit(benchmark::kMillisecond);

void SmoothCurve(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int dpi = n > 3000 ? 600 : 300;
    const std::vector<DWORD> in = Curve(n);
    std::vector<DWORD> out(static_cast<size_t>(n));
    CGaussSmoother g;
    g.BuildKernels(n);
    for (auto _ : state)
    {
        g.Smooth(out.data(), in.data(), n, 0, dpi);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(SmoothCurve)->Arg(2552)->Arg(5104)->Unit(benchmark::kMillisecond);
} // namespace
