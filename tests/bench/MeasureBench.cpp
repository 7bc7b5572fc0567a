// The long measuring scan of the adjustments (256 lines, 600 dpi, colour, both sides) on the
// in-process simulated unit, beside the unit's own reads of the same page. Reports MB/s of packed
// data and the peak resident memory of each run against the packed and unpacked page sizes, and the
// measuring scan's rate as a share of the unit's own, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "BenchTimingReporter.h"
#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "CSumBuf.h"
#include "SimBus.h"
#include "WinTestHooks.h"

namespace
{
CScannerZelto* g_scanner = nullptr;

constexpr int kPixels = 5104, kLines = 256, kDpi = 600;
constexpr size_t kLineBytes = 3 * ((2 * 12 * kPixels + 15) & ~15) / 8;
constexpr size_t kPackedBytes = kLineBytes * kLines;
constexpr size_t kUnpackedBytes = size_t(2) * 3 * 2 * kPixels * kLines;

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double ResidentMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Unit
{
    std::shared_ptr<SimDevice> device = std::make_shared<SimDevice>();
    SimInstallGuard guard{device};
    std::unique_ptr<CScannerZelto> scanner = std::make_unique<CScannerZelto>();

    Unit() { g_scanner = scanner.get(); }
    ~Unit()
    {
        scanner->CloseDevice();
        scanner.reset();
        g_scanner = nullptr;
    }
    bool Open()
    {
        if (!scanner->OpenByName("STI\\MORVA SX-H480 USB"))
            return false;
        scanner->SelectAdjustMode(3, 12, kDpi);
        scanner->nScanMode = 254;
        return scanner->GetMaxPixels() == kPixels;
    }
};

void Report(benchmark::State& state, double peakAboveStartMB)
{
    state.counters["MB/s"] =
        benchmark::Counter(double(kPackedBytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["packed_MB"] = double(kPackedBytes) / 1e6;
    state.counters["unpacked_MB"] = double(kUnpackedBytes) / 1e6;
    state.counters["peak_growth_MB"] = peakAboveStartMB;
}

void BM_MeasureAdjustLines(benchmark::State& state)
{
    Unit unit;
    if (!unit.Open())
    {
        state.SkipWithError("no simulated unit");
        return;
    }
    CSumBuf sums;
    double growth = 0;
    for (auto _ : state)
    {
        ResetPeak();
        const double start = ResidentMB("VmRSS:");
        unit.scanner->MeasureAdjustLines(sums);
        growth = std::max(growth, ResidentMB("VmHWM:") - start);
    }
    if (sums.GetSize() != 3 * 2 * kPixels)
        state.SkipWithError("the sums are not whole");
    Report(state, growth);
}

// The same page read block by block into one reused buffer: the unit's and the transport's share.
void BM_UnitReadsOnly(benchmark::State& state)
{
    Unit unit;
    if (!unit.Open())
    {
        state.SkipWithError("no simulated unit");
        return;
    }
    CScannerZelto& s = *unit.scanner;
    CSumBuf sums;
    s.MeasureAdjustLines(sums); // leaves the unit set up for the long scan
    double growth = 0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        ResetPeak();
        const double start = ResidentMB("VmRSS:");
        s.SetAdjustData(NULL);
        s.Scan(TRUE, 509);
        bytes = 0;
        CMsgBuffer block(1 << 20);
        do
        {
            block.SetSize(1 << 20);
            s.ReadImageData(block);
            bytes += size_t(block.GetSize());
        } while (!s.IsEndOfData());
        benchmark::DoNotOptimize(bytes);
        growth = std::max(growth, ResidentMB("VmHWM:") - start);
    }
    if (bytes != kPackedBytes)
        state.SkipWithError("the page did not come out whole");
    Report(state, growth);
}

BENCHMARK(BM_UnitReadsOnly)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(BM_MeasureAdjustLines)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
} // namespace

CScannerZelto* GetScanner() { return g_scanner; }
int GetUserLevel() { return 0; }

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    benchmark::Initialize(&argc, argv);
    CTimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto reads = reporter.m_times.find("BM_UnitReadsOnly/iterations:30/real_time");
    auto measure = reporter.m_times.find("BM_MeasureAdjustLines/iterations:30/real_time");
    if (reads == reporter.m_times.end() || measure == reporter.m_times.end())
        return 0;
    std::printf("MeasureAdjustLines moves the packed page at %.0f MB/s (goal 1000), %.2f of the rate of the unit's "
                "reads alone\n",
                double(kPackedBytes) / measure->second / 1e3, reads->second / measure->second);
    return 0;
}
