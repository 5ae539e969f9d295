#pragma once
// Timing and counters shared by the benchmark programs.
#include <benchmark/benchmark.h>

#include <chrono>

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
