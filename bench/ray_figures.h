#pragma once
// The primary and shadow ray figures, one driver for every benchmark program, registered
// under the same names so that run.sh can pair the programs' runs. A program gives its own
// ray code as the template arguments:
//   use_mesh       loads the mesh unless it is loaded already; false (the figure skipped with
//                  an error) when it cannot
//   trace_primary  the hits among the current frame's primary rays
//   trace_shadows  the occluded rays among the shadow rays of the primary hits
#include <omp.h>

#include <string>
#include <utility>
#include <vector>

#include "bench_counters.h"
#include "bench_scene.h"

using UseMesh = bool (*)(benchmark::State& state, const BenchMesh& mesh);
using TracePrimary = long (*)(int side);
using TraceShadows = long (*)(const PrimaryHits& hits, int side, Vec3 light);

template <UseMesh use_mesh, TracePrimary trace_primary, TraceShadows trace_shadows>
void primary_rays(benchmark::State& state, const BenchMesh& mesh, int side, int threads) {
    if (!use_mesh(state, mesh)) return;
    set_frame(side);
    omp_set_num_threads(threads);
    long hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits = trace_primary(side));
    const double rays = static_cast<double>(side) * side;
    count_rate(state, "rays_per_s", rays);
    state.counters["hit_frac"] = static_cast<double>(hits) / rays;
}

template <UseMesh use_mesh, TracePrimary trace_primary, TraceShadows trace_shadows>
void shadow_rays(benchmark::State& state, const BenchMesh& mesh, int side, int threads) {
    if (!use_mesh(state, mesh)) return;
    set_frame(side);
    const PrimaryHits hits = find_primary_hits(side);
    const Vec3 light = shadow_light();
    omp_set_num_threads(threads);
    long occluded = 0;
    for (auto _ : state) benchmark::DoNotOptimize(occluded = trace_shadows(hits, side, light));
    count_rate(state, "rays_per_s", static_cast<double>(hits.count));
    state.counters["occluded_frac"] = hits.count ? static_cast<double>(occluded) / hits.count : 0;
}

// The primary and shadow figures of a mesh for every frame side and thread count.
template <UseMesh use_mesh, TracePrimary trace_primary, TraceShadows trace_shadows>
void register_ray_figures(const BenchMesh& mesh, const std::vector<int>& threads) {
    using RayFigure = void (*)(benchmark::State&, const BenchMesh&, int, int);
    for (int side : kBenchSides) {
        const std::string res = std::to_string(side);
        for (auto [figure, run] : {std::pair<const char*, RayFigure>{"primary", primary_rays<use_mesh, trace_primary, trace_shadows>},
                                   std::pair<const char*, RayFigure>{"shadow", shadow_rays<use_mesh, trace_primary, trace_shadows>}})
            for (int t : threads)
                benchmark::RegisterBenchmark(figure_name(figure, {mesh.label, res}, t).c_str(), run, mesh, side, t)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
    }
}
