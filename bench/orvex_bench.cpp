// orvex_bench: how fast orvex builds its StackBVH (over the meshes, and over a mesh's
// worth of one duplicated triangle), traces primary and shadow rays, reads OBJ files and
// renders a frame with the normal engine, and what opening a big model costs in time and
// memory, as Google Benchmark figures.
//
//   orvex_bench [--mesh_dir=PATH] [--r1=PATH] [Google Benchmark flags]
//
// The meshes come from make_mesh (bench/run.sh writes them); each is loaded with
// load_scene, so the real reader, assembly, set-up and default camera run.
#include <omp.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <iterator>

#include "bench_counters.h"
#include "bench_scene.h"
#include "ray_figures.h"
#include "core/camera.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "geometry/stack_bvh.h"
#include "scene_io/obj_reader.h"
#include "scene_io/obj_scene.h"
#include "shading/trace.h"

namespace {

using benchmark::State;

bool use_mesh(State& state, const BenchMesh& mesh) {
    if (use_scene(mesh_path(mesh))) return true;
    state.SkipWithError("mesh missing or unreadable");
    return false;
}

void time_builds(State& state, const std::vector<PrimitiveBase*>& list, int threads) {
    omp_set_num_threads(threads);
    double total_ms = 0;
    QuietStdout quiet;
    for (auto _ : state) {
        auto* bvh = new StackBVH();
        const BenchClock::time_point start = BenchClock::now();
        bvh->build(list);
        const double seconds = seconds_since(start);
        state.SetIterationTime(seconds);
        total_ms += seconds * 1e3;
        delete bvh;
    }
    count_ms(state, total_ms);
    count_rate(state, "Mprims_per_s", static_cast<double>(list.size()) * 1e-6);
}

void build_tree(State& state, const BenchMesh& mesh, int threads) {
    if (!use_mesh(state, mesh)) return;
    time_builds(state, scene.primitives, threads);
}

// As many copies of the mesh's first triangle as the mesh has triangles: the duplicate
// faces of broken exports, whose equal boxes cost the same at every split.
void build_duplicates(State& state, const BenchMesh& mesh, int threads) {
    if (!use_mesh(state, mesh)) return;
    time_builds(state, std::vector<PrimitiveBase*>(scene.primitives.size(), scene.primitives[0]), threads);
}

// Pairs of rows handed out one at a time, and the rays of 4 x 2 neighbouring pixels traced
// together, as the normal engine does (trace_row_pair; the sides are even).
long trace_primary(int side) {
    const StackBVH& bvh = *scene.accelerator;
    constexpr int kColumns = kRayPacket / 2;
    long hits = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : hits)
    for (int y = 0; y < side; y += 2) {
        for (int x = 0; x < side; x += kColumns) {
            const int size = std::min(kColumns, side - x);
            Ray rays[kRayPacket];
            HitRecord found[kRayPacket];
            primary_rays(*scene.camera, x, y, size, rays);
            primary_rays(*scene.camera, x, y + 1, size, rays + size);
            hits += std::popcount(static_cast<unsigned>(bvh.closest_hit_packet(rays, found, 2 * size)));
        }
    }
    return hits;
}

long trace_shadows(const PrimaryHits& hits, int side, Vec3 light) {
    long occluded = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : occluded)
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const size_t i = static_cast<size_t>(y) * side + x;
            if (!hits.hit[i]) continue;
            const Vec3 d = light - hits.point[i];
            occluded += is_occluded(hits.point[i], d, length(d));
        }
    }
    return occluded;
}

// The OBJ reader alone (load_model), without assembly or set-up.
void obj_read(State& state, const BenchMesh& mesh) {
    const std::string path = mesh_path(mesh);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return state.SkipWithError("mesh missing");
    QuietStdout quiet;
    for (auto _ : state) {
        ModelData data;
        const BenchClock::time_point start = BenchClock::now();
        const int ok = load_model(path.c_str(), data);
        state.SetIterationTime(seconds_since(start));
        if (!ok) return state.SkipWithError("mesh unreadable");
    }
    count_rate(state, "MB_per_s", static_cast<double>(st.st_size) * 1e-6);
    state.counters["MB"] = static_cast<double>(st.st_size) * 1e-6;
}

// What a loaded mesh keeps resident: the readings before and after a load_scene that
// starts from an empty scene.
void resident_memory(State& state, const BenchMesh& mesh) {
    release_bench_scene();
    // The frame buffers a load makes (an OBJ file keeps the default frame) are no mesh memory.
    allocate_buffers();
    const size_t before = resident_bytes();
    double load_seconds = 0;
    for (auto _ : state) {
        const BenchClock::time_point start = BenchClock::now();
        if (!load_bench_scene(mesh_path(mesh))) return state.SkipWithError("mesh missing or unreadable");
        load_seconds = seconds_since(start);
    }
    const double kept = static_cast<double>(resident_bytes()) - static_cast<double>(before);
    state.counters["bytes_per_tri"] = kept / static_cast<double>(scene.primitives.size());
    state.counters["load_ms"] = load_seconds * 1e3;
}

// A model as a user loads it: its load, what it keeps resident per triangle, and a frame
// of the normal engine at 512 x 512 on all threads. The shaded copy of the 100k mesh gives
// a vertex normal and a texture coordinate at every corner and a checker diffuse map.
void model_figure(State& state, const BenchMesh& mesh) {
    release_bench_scene();
    allocate_buffers();
    const size_t before = resident_bytes();
    const BenchClock::time_point start = BenchClock::now();
    if (!load_bench_scene(mesh_path(mesh))) return state.SkipWithError("mesh missing or unreadable");
    const double load_ms = seconds_since(start) * 1e3;
    const double kept = static_cast<double>(resident_bytes()) - static_cast<double>(before);
    const double triangles = static_cast<double>(scene.primitives.size());
    set_frame(512);
    omp_set_num_threads(static_cast<int>(bench_thread_counts().back()));
    NormalEngine engine;
    engine.render(scene);  // the first frame touches the records: not a frame's cost
    double total_ms = 0;
    for (auto _ : state) {
        const BenchClock::time_point frame = BenchClock::now();
        engine.render(scene);
        total_ms += seconds_since(frame) * 1e3;
    }
    count_ms(state, total_ms);
    state.counters["load_ms"] = load_ms;
    state.counters["bytes_per_tri"] = kept / triangles;
}

// A big model as a user opens it, from an empty scene: its load and the first frame of
// the normal engine at 512 x 512 on all threads; the peak resident set of the two, and
// what stays resident once the frame is drawn, per triangle.
void big_model(State& state, const BenchMesh& mesh) {
    const std::string path = mesh_path(mesh);
    if (!is_file(path)) return state.SkipWithError("mesh not made (bench/run.sh makes it where memory allows)");
    release_bench_scene();
    allocate_buffers();
    omp_set_num_threads(static_cast<int>(bench_thread_counts().back()));
    const size_t before = resident_bytes();
    restart_peak_resident();
    double load_ms = 0, first_frame_ms = 0;
    for (auto _ : state) {
        const BenchClock::time_point start = BenchClock::now();
        if (!load_bench_scene(path)) return state.SkipWithError("mesh unreadable");
        load_ms = seconds_since(start) * 1e3;
        set_frame(512);
        NormalEngine engine;
        engine.render(scene);
        first_frame_ms = seconds_since(start) * 1e3;
    }
    const double triangles = static_cast<double>(scene.primitives.size());
    const double peak = static_cast<double>(peak_resident_bytes()) - static_cast<double>(before);
    const double kept = static_cast<double>(resident_bytes()) - static_cast<double>(before);
    state.counters["load_ms"] = load_ms;
    state.counters["first_frame_ms"] = first_frame_ms;
    state.counters["peak_bytes_per_tri"] = peak / triangles;
    state.counters["bytes_per_tri"] = kept / triangles;
}

void r1_frame(State& state, int threads) {
    if (!use_scene(r1_path())) return state.SkipWithError("r1 scene missing or unreadable");
    omp_set_num_threads(threads);
    NormalEngine engine;
    for (auto _ : state) engine.render(scene);
    count_rate(state, "fps", 1);
}

// Registered mesh by mesh, so that each mesh is loaded once.
void register_figures() {
    const std::vector<int> threads = bench_thread_counts();
    for (const BenchMesh& mesh : kBenchMeshes) {
        for (int t : threads)
            benchmark::RegisterBenchmark(figure_name("build", {mesh.label}, t).c_str(), build_tree, mesh, t)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        register_ray_figures<use_mesh, trace_primary, trace_shadows>(mesh, threads);
    }
    const BenchMesh& largest = kBenchMeshes[std::size(kBenchMeshes) - 1];
    for (int t : threads)
        benchmark::RegisterBenchmark(figure_name("build_duplicates", {largest.label}, t).c_str(), build_duplicates,
                                     largest, t)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(figure_name("obj_read", {largest.label}).c_str(), obj_read, largest)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    static const BenchMesh kModels[] = {{"plain", "sphere_100k.obj"}, {"shaded", "sphere_100k_shaded.obj"}};
    for (const BenchMesh& model : kModels)
        benchmark::RegisterBenchmark(figure_name("model", {"100k", model.label}).c_str(), model_figure, model)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(figure_name("memory", {largest.label}).c_str(), resident_memory, largest)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (int t : threads)
        benchmark::RegisterBenchmark(figure_name("r1", {}, t).c_str(), r1_frame, t)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

// The first build of a process, the one a user waits for: the mesh read and made into
// triangles, then its tree built as load_scene's set-up builds it, where nothing was
// built before (thread start-up and fresh memory included). bench/run.sh runs it alone in
// a process of its own.
void first_build(State& state, const BenchMesh& mesh) {
    release_bench_scene();
    omp_set_num_threads(static_cast<int>(bench_thread_counts().back()));
    QuietStdout quiet;
    if (!load_obj_scene(mesh_path(mesh).c_str(), scene)) return state.SkipWithError("mesh missing or unreadable");
    double total_ms = 0;
    for (auto _ : state) {
        StackBVH bvh;
        const BenchClock::time_point start = BenchClock::now();
        bvh.build(scene.primitives);
        const double seconds = seconds_since(start);
        state.SetIterationTime(seconds);
        total_ms += seconds * 1e3;
    }
    count_ms(state, total_ms);
}

// The first build's figure (run alone), then the big mesh's, registered last: they need
// the most memory, and its builds reuse the load of its first figure.
void register_load_figures() {
    register_process_figures(first_build, big_model);
    for (int t : bench_thread_counts())
        benchmark::RegisterBenchmark(
            figure_name("build", {kBigMesh.label}, t).c_str(),
            [](State& state, int threads) {
                if (!is_file(mesh_path(kBigMesh))) return state.SkipWithError("mesh not made");
                build_tree(state, kBigMesh, threads);
            },
            t)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

// The render engines' figures (engines_bench.cpp).
void register_engine_figures();

int main(int argc, char** argv) {
    bench_start(argc, argv);
    return run_figures(argc, argv, [] {
        register_figures();
        register_engine_figures();
        register_load_figures();
    });
}
