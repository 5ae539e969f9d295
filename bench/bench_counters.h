#pragma once
// Timing and counters shared by the benchmark programs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench_scene.h"

using BenchClock = std::chrono::steady_clock;

inline double seconds_since(BenchClock::time_point start) {
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// A figure counted per iteration, reported per second of measured time.
inline void count_rate(benchmark::State& state, const char* name, double per_iteration) {
    state.counters[name] = benchmark::Counter(per_iteration * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}

// Wall time per iteration in milliseconds, as a counter beside the rate.
inline void count_ms(benchmark::State& state, double total_ms) {
    state.counters["ms"] = benchmark::Counter(total_ms, benchmark::Counter::kAvgIterations);
}

// The figures bench/run.sh runs each in a process of its own, under the same names in
// every program: the first build of a process on the 1M mesh, and the big mesh's load.
using ProcessFigure = void (*)(benchmark::State& state, const BenchMesh& mesh);
inline void register_process_figures(ProcessFigure first_build, ProcessFigure big_model) {
    benchmark::RegisterBenchmark(figure_name("first_build", {kBenchMeshes[2].label}).c_str(), first_build,
                                 kBenchMeshes[2])
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(figure_name("big", {kBigMesh.label}).c_str(), big_model, kBigMesh)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

// A benchmark program's main after its own set-up: the figures registered, Google
// Benchmark's flags read, the figures run, the scene released. The exit status.
inline int run_figures(int argc, char** argv, void (*register_figures)()) {
    register_figures();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    release_bench_scene();
    return 0;
}
