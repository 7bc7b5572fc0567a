// The whole scan pipeline (reader thread, raw queue, builder thread, images queue) on the in-process
// simulated unit for one 600 dpi duplex colour A4 page, beside a plain copy of the same bytes. Reports
// MB/s of image data and the peak resident memory of each run, and the pipeline's rate as a share of
// the copy into memory already touched, measured in the same run (the figure that a loaded machine
// moves least); the run fails below 0.12 of the copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchTimingReporter.h"
#include "CMessageEnd.h"
#include "CMessageImage.h"
#include "CMessageLong.h"
#include "CMessageStart.h"
#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "SimBus.h"
#include "WinTestHooks.h"

namespace
{
CScannerZelto* g_scanner = nullptr;

// A4 at 600 dpi: 4960 pixels a side, 7016 lines; 8-bit colour, both sides.
constexpr int kPixels = 4960, kLines = 7016, kDpi = 600;
constexpr size_t kLineBytes = 3 * ((2 * 8 * kPixels + 15) & ~15) / 8;
constexpr size_t kPageBytes = kLineBytes * kLines;

// Peak resident memory since the last reset, in MB.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
double PeakMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void Report(benchmark::State& state, double peakMB)
{
    state.counters["MB/s"] =
        benchmark::Counter(double(kPageBytes) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    state.counters["page_MB"] = double(kPageBytes) / 1e6;
    state.counters["peak_MB"] = peakMB;
}

void BM_PlainCopy(benchmark::State& state)
{
    std::vector<BYTE> from(kPageBytes, 0x5A), to(kPageBytes, 0);
    double peak = 0;
    for (auto _ : state)
    {
        ResetPeak();
        std::memcpy(to.data(), from.data(), kPageBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        peak = std::max(peak, PeakMB());
    }
    Report(state, peak);
}

void BM_ScanPipeline(benchmark::State& state)
{
    auto device = std::make_shared<SimDevice>();
    SimInstallGuard guard(device);
    auto scanner = std::make_unique<CScannerZelto>();
    g_scanner = scanner.get();
    if (!scanner->OpenByName("STI\\MORVA SX-H480 USB"))
    {
        state.SkipWithError("no simulated unit");
        return;
    }
    scanner->nComposition = 5;
    double peak = 0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        ResetPeak();
        const int settings[][2] = {{11, 254},   {1, 1},      {2, kDpi}, {3, kDpi}, {4, kPixels},
                                   {5, kLines}, {6, 0},      {7, 0},    {8, 8},    {9, 3}};
        for (const auto& s : settings)
            scanner->m_CommandList.Put(new CMessageLong(s[0], s[1]));
        scanner->m_CommandList.Put(new CMessageStart);
        scanner->m_CommandList.Put(new CMessageEnd);
        scanner->StartReaderThreads();
        // The consumer keeps the page's images, as a page collection does.
        std::vector<std::unique_ptr<CMessage>> page;
        bytes = 0;
        for (;;)
        {
            std::unique_ptr<CMessage> m(scanner->m_Images.Get(TRUE));
            const int type = m->GetType();
            if (type == MSGTYPE_IMAGE)
                bytes += static_cast<CMessageImage*>(m.get())->GetDataSize();
            page.push_back(std::move(m));
            if (type == MSGTYPE_END)
                break;
        }
        scanner->WaitReaderThreads();
        peak = std::max(peak, PeakMB());
    }
    if (bytes != kPageBytes)
        state.SkipWithError("the page did not come out whole");
    Report(state, peak);
    scanner->CloseDevice();
    scanner.reset();
    g_scanner = nullptr;
}

// The same bytes copied into fresh memory in image-sized pieces, as any page that is kept must be: the
// cost of first touching new pages, which the plain copy into warm memory does not pay.
void BM_CopyIntoFreshImages(benchmark::State& state)
{
    const size_t piece = (size_t(1) << 20) / kLineBytes * kLineBytes;
    std::vector<BYTE> from(kPageBytes, 0x5A);
    double peak = 0;
    for (auto _ : state)
    {
        ResetPeak();
        std::vector<std::unique_ptr<CMessageImage>> page;
        for (size_t at = 0; at < kPageBytes; at += piece)
        {
            const size_t n = std::min(piece, kPageBytes - at);
            auto image = std::make_unique<CMessageImage>(2 * kPixels, int(kLineBytes / 3), int(n / kLineBytes), 8, 3, 1);
            std::memcpy(image->GetData(), from.data() + at, n);
            page.push_back(std::move(image));
        }
        benchmark::DoNotOptimize(page.data());
        peak = std::max(peak, PeakMB());
    }
    Report(state, peak);
}

// The same page read from the unit on one thread with no pipeline: the share of the unit and transport.
void BM_UnitReadsOnly(benchmark::State& state)
{
    auto device = std::make_shared<SimDevice>();
    SimInstallGuard guard(device);
    auto scanner = std::make_unique<CScannerZelto>();
    g_scanner = scanner.get();
    if (!scanner->OpenByName("STI\\MORVA SX-H480 USB"))
    {
        state.SkipWithError("no simulated unit");
        return;
    }
    CScannerZelto& s = *scanner;
    s.nComposition = 5;
    s.SetResolution(kDpi);
    s.SetPixelsPerLine(kPixels);
    s.SetLineCount(kLines);
    s.wBitsPerSample = 8;
    s.wChannels = 3;
    s.bDuplex = TRUE;
    s.DefineScanMode();
    s.SetWindow(0, nullptr);
    s.SetWindow(1, nullptr);
    double peak = 0;
    for (auto _ : state)
    {
        ResetPeak();
        s.Scan(TRUE, 254);
        size_t bytes = 0;
        CMsgBuffer block(1 << 20);
        do
        {
            block.SetSize(1 << 20);
            s.ReadImageData(block);
            bytes += size_t(block.GetSize());
        } while (!s.IsEndOfData());
        benchmark::DoNotOptimize(bytes);
        peak = std::max(peak, PeakMB());
    }
    Report(state, peak);
    scanner->CloseDevice();
    scanner.reset();
    g_scanner = nullptr;
}

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyIntoFreshImages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnitReadsOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ScanPipeline)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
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
    constexpr double kGoal = 0.12;
    auto copy = reporter.m_times.find("BM_PlainCopy/iterations:3/real_time");
    auto pipeline = reporter.m_times.find("BM_ScanPipeline/iterations:3/real_time");
    if (copy == reporter.m_times.end() || pipeline == reporter.m_times.end())
        return 0; // filtered out, or failed (then the run has said so)
    const double share = copy->second / pipeline->second;
    std::printf("the pipeline moves the page at %.3f of the rate of the copy into touched memory (%.0f MB/s; goal "
                "%.2f)\n",
                share, double(kPageBytes) / pipeline->second / 1e3, kGoal);
    return share < kGoal ? 1 : 0;
}
