// A whole page image in one block, allocated and written once per run: the cost of bringing fresh memory
// in, beside writing the same bytes into memory that is already resident.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "CMemoryBlock.h"

namespace
{
constexpr size_t kPageBytes = size_t(29760) * 7016; // a 600 dpi duplex colour A4 page

void Report(benchmark::State& state)
{
    state.counters["MB/s"] =
        benchmark::Counter(double(kPageBytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_WarmFill(benchmark::State& state)
{
    std::vector<BYTE> to(kPageBytes, 0);
    for (auto _ : state)
    {
        std::memset(to.data(), 0x5A, kPageBytes);
        benchmark::ClobberMemory();
    }
    Report(state);
}

void BM_FreshLargeBlock(benchmark::State& state)
{
    for (auto _ : state)
    {
        CMemoryBlock block;
        if (!block.SetSize(kPageBytes))
        {
            state.SkipWithError("no memory");
            return;
        }
        std::memset(block.GetData(), 0x5A, kPageBytes);
        benchmark::ClobberMemory();
    }
    Report(state);
}

// Many small blocks, as the queues and dialogs make them: the fixed cost of one allocation.
void BM_SmallBlocks(benchmark::State& state)
{
    for (auto _ : state)
    {
        CMemoryBlock block;
        benchmark::DoNotOptimize(block.SetSize(4096));
    }
}

BENCHMARK(BM_SmallBlocks);
BENCHMARK(BM_WarmFill)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FreshLargeBlock)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
} // namespace
