// The render engines' frame times at 512 x 512, on 1 thread and all: every engine on
// bench/r1.orx, scenes/showcase.orx and the 100k mesh; normal and the grid engines on the
// other shipped scenes; normal and raster on the 1M mesh; normal and the sub-sampler on
// a floor numbered 0 and 7.
#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_counters.h"
#include "bench_scene.h"
#include "core/frame_step.h"
#include "core/scene_load.h"
#include "engines/engine_command.h"

namespace {

using benchmark::State;

const char* const kEngineWords[] = {"normal", "sub_sampler", "deferred", "frameless", "frameless_sub",
                                    "random_sub", "super_sampler", "raster"};

struct EngineScene {
    const char* label;
    std::string (*path)();
};

std::string showcase_path() { return ORVEX_SOURCE_DIR "/scenes/showcase.orx"; }
std::string test_orx_path() { return ORVEX_SOURCE_DIR "/test.orx"; }
std::string terrain_path() { return ORVEX_SOURCE_DIR "/scenes/terrain.obj"; }
std::string materials_path() { return ORVEX_SOURCE_DIR "/scenes/materials.obj"; }

// A lit ball on a checker floor that is object 0, or object 7 behind seven specks out of
// sight: the number once took for the untraced mark, so the sub-sampler retraced every
// pixel of it. Both frames should cost the same.
std::string floor_scene(int floor_objnum) {
    std::string text =
        "obj_start\nobj_type camera\npos 0 4 -10\nlook 0 0 0\nup_vector 0 1 0\nwidth 512\nheight 512\nobj_end\n";
    const std::string speck = "obj_start\nobj_type sphere\npos 0 0 -50\nradius 0.01\nobj_end\n";
    for (int i = 0; i < floor_objnum; ++i) text += speck;
    text += "obj_start\nobj_type plane\npos 0 0 0\nnormal 0 1 0\ndiffuse 200 200 200\nshader checker\nobj_end\n"
            "obj_start\nobj_type sphere\npos 0 1 0\nradius 1\ndiffuse 220 40 30\nshader general\nobj_end\n"
            "obj_start\nobj_type light\npos -6 8 -6\nambient 40 40 40\ndiffuse 200 200 190\nobj_end\n";
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orvex_bench_floor" + std::to_string(floor_objnum) + ".orx")).string();
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    return path;
}
std::string floor_0() { return floor_scene(0); }
std::string floor_7() { return floor_scene(7); }
std::string r1() { return r1_path(); }
std::string mesh_100k() { return mesh_path(kBenchMeshes[1]); }
std::string mesh_1m() { return mesh_path(kBenchMeshes[2]); }

void engine_frame(State& state, const char* word, const EngineScene& where, int threads) {
    if (!use_scene(where.path())) return state.SkipWithError("scene missing or unreadable");
    scene.width = scene.height = 512;
    allocate_buffers();
    set_frame(512);
    omp_set_num_threads(threads);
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
    static const EngineScene scenes[] = {
        {"r1", r1},           {"showcase", showcase_path}, {"test.orx", test_orx_path}, {"terrain", terrain_path},
        {"materials", materials_path}, {"100k", mesh_100k}, {"1M", mesh_1m}, {"floor0", floor_0}, {"floor7", floor_7}};
    for (const EngineScene& where : scenes) {
        const std::string label = where.label;
        const bool large = label == "1M", floor = label.starts_with("floor");
        const bool shipped = label == "test.orx" || label == "terrain" || label == "materials";
        for (const char* word : kEngineWords) {
            const std::string name = word;
            if (large && name != "normal" && name != "raster") continue;
            if (floor && name != "normal" && name != "sub_sampler") continue;
            if (shipped && name != "normal" && name != "sub_sampler" && name != "deferred" && name != "super_sampler")
                continue;
            for (int t : bench_thread_counts())
                benchmark::RegisterBenchmark(figure_name("engine", {word, where.label, "512"}, t).c_str(),
                                             engine_frame, word, where, t)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
}
