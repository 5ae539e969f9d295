#pragma once
// Timing and counters shared by the benchmark programs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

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

// A ray figure of one mesh at one frame side and thread count.
using RayFigure = void (*)(benchmark::State& state, const BenchMesh& mesh, int side, int threads);

// Registers the primary and shadow figures of a mesh for every frame side and thread count,
// under the same names in every program, so that run.sh can pair them.
inline void register_ray_figures(const BenchMesh& mesh, const std::vector<int>& threads, RayFigure primary,
                                 RayFigure shadow) {
    for (int side : kBenchSides) {
        const std::string res = std::to_string(side);
        for (auto [figure, run] : {std::pair{"primary", primary}, std::pair{"shadow", shadow}})
            for (int t : threads)
                benchmark::RegisterBenchmark(figure_name(figure, {mesh.label, res}, t).c_str(), run, mesh, side, t)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
    }
}
