// The render engines' frame times: every engine on bench/r1.orx, scenes/showcase.orx and
// the 100k mesh at 512 x 512, and normal and raster on the 1M mesh, on 1 thread and all.
#include <omp.h>

#include <memory>
#include <string>

#include "bench_counters.h"
#include "bench_scene.h"
#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene_load.h"
#include "engines/engine_command.h"

namespace {

using benchmark::State;

const char* const kEngineWords[] = {"normal", "sub_sampler", "deferred", "frameless", "frameless_sub",
                                    "random_sub", "super_sampler", "raster"};

int no_progress(Scene&) { return 1; }

struct EngineScene {
    const char* label;
    std::string (*path)();
};

std::string showcase_path() { return ORVEX_SOURCE_DIR "/scenes/showcase.orx"; }
std::string r1() { return r1_path(); }
std::string mesh_100k() { return mesh_path(kBenchMeshes[1]); }
std::string mesh_1m() { return mesh_path(kBenchMeshes[2]); }

void engine_frame(State& state, const char* word, const EngineScene& where, int threads) {
    if (!use_scene(where.path())) return state.SkipWithError("scene missing or unreadable");
    scene.width = scene.height = 512;
    allocate_buffers();
    set_frame(512);
    omp_set_num_threads(threads);
    progress_hook = no_progress;
    std::unique_ptr<RenderEngine> engine = make_engine_named(word);
    // A first frame untimed: what an engine prepares once per scene (raster's triangle
    // copy) is not a frame's cost.
    engine->render(scene);
    ++frame_index;
    double total_ms = 0;
    for (auto _ : state) {
        const BenchClock::time_point start = BenchClock::now();
        engine->render(scene);
        total_ms += seconds_since(start) * 1e3;
        ++frame_index;
    }
    count_ms(state, total_ms);
}

}  // namespace

void register_engine_figures() {
    static const EngineScene scenes[] = {{"r1", r1}, {"showcase", showcase_path}, {"100k", mesh_100k}, {"1M", mesh_1m}};
    for (const EngineScene& where : scenes) {
        const bool large = std::string(where.label) == "1M";
        for (const char* word : kEngineWords) {
            const std::string name = word;
            if (large && name != "normal" && name != "raster") continue;
            for (int t : bench_thread_counts())
                benchmark::RegisterBenchmark(figure_name("engine", {word, where.label, "512"}, t).c_str(),
                                             engine_frame, word, where, t)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
}
