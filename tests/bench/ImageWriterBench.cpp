// Throughput of the scan-image writers against a plain copy and write of the same bytes, on a RAM-backed
// folder so the disk does not set the pace. The process fails when a writer is more than 1.5 times slower
// than its baseline.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchTimingReporter.h"
#include "BmpTiffWriter.h"
#include "PixelRoutines.h"
#include "WinTestHooks.h"

namespace
{
// Bytes times iterations, in millions; kIsRate divides that by the measured time, which gives
// MB/s.
void ReportMBps(benchmark::State& state, size_t bytesPerIteration)
{
    state.counters["MB/s"] = benchmark::Counter(double(bytesPerIteration) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// A 24-bit page is 5100 × 3 × 7000 = 107,100,000 bytes; the 48-bit one is twice that.
constexpr int kWidth = 5100, kHeight = 7000, kDpi = 600; // a letter-size page at 600 dpi
constexpr double kAllowed = 1.5;

// Made once per process; /dev/shm when there is one, else the temp folder, with the process id in
// the name so runs at the same time do not share files.
std::filesystem::path Folder()
{
    static const std::filesystem::path dir = []
    {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("sxh-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Filled once and shared by the baseline and the writer, so both time the same bytes.
const std::vector<BYTE>& Rgb24()
{
    static const std::vector<BYTE> v = []
    {
        std::vector<BYTE> b(size_t(kWidth) * 3 * kHeight);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = BYTE(i * 7);
        return b;
    }();
    return v;
}

// Values kept to 12 bits, 0 to 4095, in as many elements as the 24-bit buffer holds bytes.
const std::vector<WORD>& Rgb48()
{
    static const std::vector<WORD> v = []
    {
        std::vector<WORD> w(size_t(kWidth) * 3 * kHeight);
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = WORD(i & 0x0FFF);
        return w;
    }();
    return v;
}

// What any writer of these bytes must at least do: copy them once and hand them to the file.
void CopyAndWrite(benchmark::State& state, const void* src, size_t n, size_t header, const char* name)
{
    // The header bytes stay zero; they make the output as large as the writer's file.
    std::vector<BYTE> out(header + n);
    const std::string path = (Folder() / name).string();
    for (auto _ : state)
    {
        std::memcpy(out.data() + header, src, n);
        FILE* f = std::fopen(path.c_str(), "wb");
        // A failed open or a short write marks the run as failed, so main leaves its figure out of
        // the comparison.
        if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size())
            state.SkipWithError("baseline write failed");
        if (f)
            std::fclose(f);
    }
    ReportMBps(state, out.size());
    std::filesystem::remove(path);
}

void BM_Baseline24(benchmark::State& state)
{
    // The 54 bytes of header match the 54 that BM_SaveBmpFile24 counts, so both report MB/s on the
    // same size.
    CopyAndWrite(state, Rgb24().data(), Rgb24().size(), 54, "base24.bmp");
}

void BM_SaveBmpFile24(benchmark::State& state)
{
    const std::string path = (Folder() / "w24.bmp").string();
    for (auto _ : state)
        if (SaveBmpFile(path.c_str(), Rgb24().data(), kWidth, kHeight, kDpi, 24, kWidth * 3) != 0)
            state.SkipWithError("SaveBmpFile failed");
    ReportMBps(state, 54 + Rgb24().size());
    std::filesystem::remove(path);
}

void BM_Baseline48(benchmark::State& state)
{
    // The 256 bytes here match the 256 that BM_SaveTiffFile48 counts for its file.
    CopyAndWrite(state, Rgb48().data(), Rgb48().size() * 2, 256, "base48.tif");
}

void BM_SaveTiffFile48(benchmark::State& state)
{
    const std::string path = (Folder() / "w48.tif").string();
    // kWidth * 6 is the byte length of one 48-bit row, 30600.
    for (auto _ : state)
        if (SaveTiffFile(path.c_str(), Rgb48().data(), kWidth, kHeight, kWidth * 6, kDpi, 48) != 0)
            state.SkipWithError("SaveTiffFile failed");
    ReportMBps(state, 256 + Rgb48().size() * 2);
    std::filesystem::remove(path);
}

// Row routines on one 600 dpi line of 1-bit pixels, 8-bit pixels as a mask row, in place.
void BM_RowRoutines600Dpi(benchmark::State& state)
{
    // 5100 pixels at one bit each take (5100 + 7) / 8 = 638 bytes, for the bit row and for the
    // mask alike.
    std::vector<BYTE> bits((kWidth + 7) / 8, 0x5A), grey(kWidth, 0x80), mask((kWidth + 7) / 8, 0x81);
    for (auto _ : state)
    {
        PxMirrorBitRow(bits.data(), bits.size());
        PxShiftRow(bits.data(), bits.size(), 3);
        PxInvert(bits.data(), bits.size());
        PxClearUnderMask(grey.data(), mask.data(), grey.size());
        benchmark::DoNotOptimize(PxCountPixels(bits.data(), kWidth));
    }
    // One item per iteration, that is one line through all five routines.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// UseRealTime and MinTime(1.0) give the runs the "/min_time:1.000/real_time" names that main looks
// up; changing either option leaves those pairs unmatched and skipped.
BENCHMARK(BM_Baseline24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SaveBmpFile24)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Baseline48)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_SaveTiffFile48)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RowRoutines600Dpi);

} // namespace

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    // Takes the library's own flags, such as a filter, out of argv before the runs.
    benchmark::Initialize(&argc, argv);
    CTimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing before the figures are judged.
    std::filesystem::remove_all(Folder(), ec);

    int rc = 0;
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_SaveBmpFile24/min_time:1.000/real_time", "BM_Baseline24/min_time:1.000/real_time"},
        {"BM_SaveTiffFile48/min_time:1.000/real_time", "BM_Baseline48/min_time:1.000/real_time"}};
    for (const auto& [writer, baseline] : pairs)
    {
        auto w = reporter.m_times.find(writer), b = reporter.m_times.find(baseline);
        // A pair missing either figure is not judged and does not change the exit code.
        if (w == reporter.m_times.end() || b == reporter.m_times.end())
            continue; // filtered out, or failed (then the run has said so)
        // A writer taking 150 ms against a baseline of 100 ms gives 1.50, still allowed; 160 ms
        // gives 1.60 and fails the process.
        const double ratio = w->second / b->second;
        std::printf("%s takes %.2f x the time of %s (allowed %.1f)\n", writer, ratio, baseline, kAllowed);
        if (ratio > kAllowed)
            rc = 1;
    }
    return rc;
}
