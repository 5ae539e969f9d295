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
#include "engines/deferred_engine.h"
#include "engines/frameless_engines.h"
#include "engines/normal_engine.h"
#include "engines/raster_engine.h"
#include "engines/sub_sampler.h"
#include "engines/super_sampler.h"

namespace {

using benchmark::State;

struct EngineKind {
    const char* name;
    std::unique_ptr<RenderEngine> (*make)();
};

template <typename Engine>
std::unique_ptr<RenderEngine> make() {
    return std::make_unique<Engine>();
}

const EngineKind kEngineKinds[] = {
    {"normal", make<NormalEngine>},         {"sub_sampler", make<SubSampler>},
    {"deferred", make<DeferredEngine>},     {"frameless", make<FramelessEngine>},
    {"frameless_sub", make<FramelessSubEngine>}, {"random_sub", make<RandomSubEngine>},
    {"super_sampler", make<SuperSampler>},  {"raster", make<RasterEngine>},
};

int no_progress(Scene&) { return 1; }

struct EngineScene {
    const char* label;
    std::string (*path)();
};

std::string showcase_path() { return ORVEX_SOURCE_DIR "/scenes/showcase.orx"; }
std::string r1() { return r1_path(); }
std::string mesh_100k() { return mesh_path(kBenchMeshes[1]); }
std::string mesh_1m() { return mesh_path(kBenchMeshes[2]); }

void engine_frame(State& state, const EngineKind& kind, const EngineScene& where, int threads) {
    if (!use_scene(where.path())) return state.SkipWithError("scene missing or unreadable");
    scene.width = scene.height = 512;
    allocate_buffers();
    set_frame(512);
    omp_set_num_threads(threads);
    progress_hook = no_progress;
    std::unique_ptr<RenderEngine> engine = kind.make();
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
        for (const EngineKind& kind : kEngineKinds) {
            const std::string name = kind.name;
            if (large && name != "normal" && name != "raster") continue;
            for (int t : bench_thread_counts())
                benchmark::RegisterBenchmark(figure_name("engine", {kind.name, where.label, "512"}, t).c_str(),
                                             engine_frame, kind, where, t)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
}
