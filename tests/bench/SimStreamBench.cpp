// A 600 dpi duplex colour A4 page streamed from the simulated unit through READ(10) in 1 MiB blocks
// by the scanner object, beside a plain copy of the same bytes; with the process's peak memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CMsgBuffer.h"
#include "CScannerZelto.h"
#include "SimBus.h"
#include "SimPaperPath.h"

// Set while a Unit lives and cleared when it closes; GetScanner answers it.
CScannerZelto* g_scanner = nullptr;
CScannerZelto* GetScanner() { return g_scanner; }
int GetUserLevel() { return 0; }

namespace
{
// Each READ asks for up to this much, and the scan ends after the short block.
constexpr int kBlock = 1 << 20;

// VmHWM is the peak resident size in kB; dividing by 1024 gives MiB, and a missing field gives 0.
double PeakMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Unit
{
    // The device is handed to the guard before the scanner is made, so the scanner opens the
    // simulated unit. A failed open throws from here, so ~Unit does not run for it.
    Unit() : device(std::make_shared<SimDevice>()), guard(device)
    {
        scanner = std::make_unique<CScannerZelto>();
        g_scanner = scanner.get();
        if (!scanner->OpenByName("STI\\MORVA SX-H480 USB"))
            throw std::runtime_error("the simulated unit did not open");
        CScannerZelto& s = *scanner;
        s.bDuplex = TRUE;
        s.wChannels = 3;
        s.wBitsPerSample = 12;
        s.SetResolution(600);
        s.bScanModeFlag = TRUE; // the page follows the sheet
        s.byScanFormat = 16;
        s.DefineScanMode();
        s.DefineFilterScanMode();
        s.SetWindow(0, nullptr);
        s.SetWindow(1, nullptr);
    }
    ~Unit()
    {
        // The device is closed before the members go, and the scanner, declared last, is destroyed
        // before the guard and the device.
        scanner->CloseDevice();
        g_scanner = nullptr;
    }

    // One sheet through: SCAN, then READ until the short block; answers the page's bytes.
    size_t Page(CMsgBuffer& block)
    {
        // One sheet is added on each call, so every scan has paper to feed.
        SimPaperOf(*device).AddSheets(SimSheet::Document());
        scanner->Scan(TRUE, 0);
        size_t bytes = 0;
        do
        {
            block.SetSize(kBlock);
            scanner->ReadImageData(block);
            bytes += size_t(block.GetSize());
        } while (!scanner->IsEndOfData());
        return bytes;
    }

    std::shared_ptr<SimDevice> device;
    SimInstallGuard guard;
    std::unique_ptr<CScannerZelto> scanner;
};

// Written by BM_StreamPage, which is registered and run first, so BM_MemcpyPage copies the same
// number of bytes.
size_t g_pageBytes = 0;

void BM_StreamPage(benchmark::State& state)
{
    Unit unit;
    CMsgBuffer block(kBlock);
    size_t total = 0;
    for (auto _ : state)
    {
        g_pageBytes = unit.Page(block);
        total += g_pageBytes;
    }
    state.SetBytesProcessed(int64_t(total));
    state.counters["page_MB"] = double(g_pageBytes) / 1e6;
    state.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_StreamPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyPage(benchmark::State& state)
{
    std::vector<char> src(kBlock, 0x5A), dst(kBlock);
    // When the stream run was filtered out, 330 << 20 = 346,030,080 bytes are copied instead.
    const size_t page = g_pageBytes ? g_pageBytes : size_t(330) << 20;
    for (auto _ : state)
    {
        for (size_t done = 0; done < page; done += kBlock)
        {
            // Each piece goes into the same 1 MiB buffer, so this copy stays in warm memory; min
            // shortens the last piece.
            std::memcpy(dst.data(), src.data(), std::min<size_t>(kBlock, page - done));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(page) * int64_t(state.iterations()));
}
BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
