// Loading a firmware file of 4 MiB of data (about 12 MB of S-record text, made by objcopy) through
// the reader, every record decoded, against objcopy turning the same file back into a binary.
// The process fails when the reader takes more than 1.5 times objcopy's time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchTimingReporter.h"
#include "CAddressDataList.h"
#include "WinTestHooks.h"

namespace
{
// LoadFile must report exactly this many data bytes, 4 << 20 = 4,194,304, or the reader's run
// stops with an error.
constexpr size_t kPayload = 4u << 20;
constexpr double kAllowed = 1.5;

std::filesystem::path Folder()
{
    // Made once per process by the static's initializer. It prefers /dev/shm, a memory-backed file
    // system, when present, and the process id in the name keeps runs at the same time apart.
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                                : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("sxh-srec-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The firmware file, made once.
const std::string& FirmwareFile()
{
    static const std::string path = [] {
        const std::string bin = (Folder() / "payload.bin").string(), mot = (Folder() / "payload.mot").string();
        // The fixed seed gives the same payload bytes in every run, so every run times the same
        // records.
        std::mt19937 gen(480);
        std::vector<char> bytes(kPayload);
        for (char& b : bytes)
            b = char(gen());
        std::ofstream(bin, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        const std::string cmd = "objcopy -I binary -O srec --change-addresses 0x10000000 " + bin + " " + mot;
        // A failed conversion is only reported here; the benchmarks then fail when they load or
        // measure the missing file.
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "objcopy failed: %s\n", cmd.c_str());
        return mot;
    }();
    return path;
}

void BM_ReaderLoadAndDecode(benchmark::State& state)
{
    const std::string& path = FirmwareFile();
    for (auto _ : state)
    {
        // A fresh list each iteration, so each load starts empty and freeing the records is inside
        // the timed loop.
        CAddressDataList list;
        int bytes = 0;
        try
        {
            bytes = list.LoadFile(path.c_str());
            // Every record is decoded so that the time covers decoding as well as reading the
            // text.
            for (POSITION pos = list.GetHeadPosition(); pos;)
                list.GetNext(pos)->Decode();
        }
        catch (...)
        {
            state.SkipWithError("the firmware file did not load");
            break;
        }
        if (size_t(bytes) != kPayload)
        {
            state.SkipWithError("wrong payload size");
            break;
        }
        benchmark::DoNotOptimize(list.GetCount());
    }
    // The rate is taken over the S-record text's size, not the payload's, the same base as
    // objcopy's so that the two rates compare.
    state.counters["MB/s"] = benchmark::Counter(double(std::filesystem::file_size(path)) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_ObjcopyToBinary(benchmark::State& state)
{
    const std::string& path = FirmwareFile();
    // back.bin is overwritten on each iteration.
    const std::string cmd = "objcopy -I srec -O binary " + path + " " + (Folder() / "back.bin").string();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError("objcopy failed");
            break;
        }
    state.counters["MB/s"] = benchmark::Counter(double(std::filesystem::file_size(path)) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// MinTime(1.0) and UseRealTime give the run names with "min_time:1.000/real_time" that main looks
// up.
BENCHMARK(BM_ObjcopyToBinary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ReaderLoadAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    benchmark::Initialize(&argc, argv);
    CTimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing before the result is reported.
    std::filesystem::remove_all(Folder(), ec);

    const char* reader = "BM_ReaderLoadAndDecode/min_time:1.000/real_time";
    const char* tool = "BM_ObjcopyToBinary/min_time:1.000/real_time";
    auto r = reporter.m_times.find(reader), t = reporter.m_times.find(tool);
    if (r == reporter.m_times.end() || t == reporter.m_times.end())
        return r == reporter.m_times.end() && t == reporter.m_times.end() ? 0 : 1;
    const double ratio = r->second / t->second;
    std::printf("the reader takes %.2f x the time of objcopy (allowed %.1f)\n", ratio, kAllowed);
    return ratio > kAllowed ? 1 : 0;
}
