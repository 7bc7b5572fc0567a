// The main of a benchmark program without a reporter of its own: the test hooks first, as in every
// test program, so that the simulated unit's time scale and folders reach the stand-ins.
#include <benchmark/benchmark.h>

#include "WinTestHooks.h"

int main(int argc, char** argv)
{
    SxhAllowTestHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
