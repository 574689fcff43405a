#pragma once
// The end of a benchmark program's main that registers its benchmarks at
// run time (sizes, kinds), where BENCHMARK_MAIN cannot be used.

#include <benchmark/benchmark.h>

// Runs what is registered, as BENCHMARK_MAIN does; 1 on an unknown argument.
inline int RunRegistered(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
