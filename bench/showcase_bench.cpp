// The shipped showcase scene, frame by frame with the normal engine, at its own frame
// size and settings: the figure a user sees when run.sh opens it.
#include <omp.h>

#include "bench_counters.h"
#include "bench_scene.h"
#include "engines/normal_engine.h"

namespace {

void showcase_frame(benchmark::State& state, int threads) {
    if (!use_scene(ORVEX_SOURCE_DIR "/scenes/showcase.orx"))
        return state.SkipWithError("showcase scene missing or unreadable");
    omp_set_num_threads(threads);
    NormalEngine engine;
    for (auto _ : state) engine.render(scene);
    count_rate(state, "fps", 1);
}

// Registered before main runs, beside the figures orvex_bench.cpp registers.
const bool registered = [] {
    for (int t : bench_thread_counts())
        benchmark::RegisterBenchmark(figure_name("showcase", {}, t).c_str(), showcase_frame, t)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
