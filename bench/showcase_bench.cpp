// The shipped showcase scene, frame by frame with the normal engine, with its own settings
// at its own frame size (640 x 480) and at a desktop screen's (1920 x 1080): the figures a
// user sees when run.sh opens it, and when a window opens at the screen's size.
#include <omp.h>

#include "bench_counters.h"
#include "bench_scene.h"
#include "core/camera.h"
#include "core/scene_load.h"
#include "engines/deferred_engine.h"
#include "engines/normal_engine.h"

namespace {

struct FrameSize {
    const char* label;
    int width, height;
};
constexpr FrameSize kSizes[] = {{"640", 640, 480}, {"1080", 1920, 1080}};

// The frame's buffers made anew at the size, as "set_scene width/height" makes them, and
// the memory they and a frame of the normal and the deferred engine (the engine that
// keeps the most per pixel) keep resident, per pixel, less the picture's 3 bytes.
double set_size(const FrameSize& size) {
    release_buffers(scene);
    const size_t before = resident_bytes();
    scene.width = size.width;
    scene.height = size.height;
    allocate_buffers();
    camera_update(*scene.camera);
    NormalEngine().render(scene);
    DeferredEngine().render(scene);
    const double pixels = static_cast<double>(size.width) * size.height;
    return (static_cast<double>(resident_bytes()) - static_cast<double>(before)) / pixels - 3;
}

void showcase_frame(benchmark::State& state, FrameSize size, int threads) {
    if (!use_scene(ORVEX_SOURCE_DIR "/scenes/showcase.orx"))
        return state.SkipWithError("showcase scene missing or unreadable");
    omp_set_num_threads(threads);
    const double bytes_per_pixel = set_size(size);
    NormalEngine engine;
    for (auto _ : state) engine.render(scene);
    count_rate(state, "fps", 1);
    state.counters["bytes_per_pixel"] = bytes_per_pixel;
}

// Registered before main runs, beside the figures orvex_bench.cpp registers.
const bool registered = [] {
    for (const FrameSize& size : kSizes)
        for (int t : bench_thread_counts())
            benchmark::RegisterBenchmark(figure_name("showcase", {size.label}, t).c_str(), showcase_frame, size, t)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
