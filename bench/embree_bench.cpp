// embree_bench: the work of orvex_bench done by Intel Embree 3, for side-by-side figures
// under the same names. The same meshes (loaded through orvex, whose triangles are handed
// to Embree), the same camera rays and shadow rays in the same OpenMP row loop, traced
// with rtcIntersect1 and rtcOccluded1 one ray at a time; and rtcCommitScene timed at
// medium and high build quality. The big mesh is also opened as a viewer over Embree
// opens it, read by a plain parser, for the memory and time of that.
//
//   embree_bench [--mesh_dir=PATH] [Google Benchmark flags]
#include <embree3/rtcore.h>
#include <omp.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_counters.h"
#include "bench_scene.h"
#include "ray_figures.h"
#include "geometry/triangle.h"

namespace {

using benchmark::State;

// The mesh as Embree sees it, on a device that builds with a thread per processor.
struct EmbreeMesh {
    RTCDevice device = nullptr;
    std::string path;  // the orvex scene the geometry was made from
    RTCGeometry geometry = nullptr;
    RTCScene traced = nullptr;  // built at high quality, for the ray figures
} embree;

void report_error(void*, RTCError code, const char* message) {
    std::fprintf(stderr, "embree_bench: Embree error %i: %s\n", static_cast<int>(code), message ? message : "");
}

RTCGeometry make_geometry(RTCDevice device) {
    const size_t n = scene.primitives.size();
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<Vec3*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, sizeof(Vec3), 3 * n));
    auto* indices = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), n));
    for (size_t i = 0; i < n; ++i) {
        // A mesh's face, or a triangle of its own.
        const PrimitiveBase* p = scene.primitives[i];
        Vec3 corners[3];
        [[maybe_unused]] const bool triangle = p->triangle_corners(p->face_at(i), corners);
        assert(triangle);
        std::copy(corners, corners + 3, vertices + 3 * i);
        for (unsigned k = 0; k < 3; ++k) indices[3 * i + k] = static_cast<unsigned>(3 * i + k);
    }
    rtcCommitGeometry(geometry);
    return geometry;
}

RTCScene commit(RTCDevice device, RTCGeometry geometry, RTCBuildQuality quality) {
    RTCScene s = rtcNewScene(device);
    rtcSetSceneBuildQuality(s, quality);
    rtcAttachGeometry(s, geometry);
    rtcCommitScene(s);
    return s;
}

void release_embree_mesh() {
    if (embree.traced) rtcReleaseScene(embree.traced);
    if (embree.geometry) rtcReleaseGeometry(embree.geometry);
    embree.traced = nullptr;
    embree.geometry = nullptr;
    embree.path.clear();
}

RTCDevice new_device(const char* config) {
    RTCDevice device = rtcNewDevice(config);
    if (device) rtcSetDeviceErrorFunction(device, report_error, nullptr);
    return device;
}

// Loads the mesh through orvex.
bool load_mesh(State& state, const BenchMesh& mesh) {
    if (use_scene(mesh_path(mesh))) return true;
    state.SkipWithError("mesh missing or unreadable");
    return false;
}

// Loads the mesh through orvex and hands its triangles to Embree's all-thread device
// (opened again after a one-thread build), unless done already.
bool use_mesh(State& state, const BenchMesh& mesh) {
    if (!load_mesh(state, mesh)) return false;
    if (!embree.device) embree.device = new_device(nullptr);
    if (!embree.device) {
        state.SkipWithError("no Embree device");
        return false;
    }
    const std::string path = mesh_path(mesh);
    if (embree.path == path) return true;
    release_embree_mesh();
    embree.geometry = make_geometry(embree.device);
    embree.traced = commit(embree.device, embree.geometry, RTC_BUILD_QUALITY_HIGH);
    embree.path = path;
    return true;
}

// Each iteration commits a new scene of the geometry at the quality, timed.
void time_commits(State& state, RTCDevice device, RTCGeometry geometry, RTCBuildQuality quality) {
    double total_ms = 0;
    for (auto _ : state) {
        RTCScene s = rtcNewScene(device);
        rtcSetSceneBuildQuality(s, quality);
        rtcAttachGeometry(s, geometry);
        const BenchClock::time_point start = BenchClock::now();
        rtcCommitScene(s);
        const double seconds = seconds_since(start);
        state.SetIterationTime(seconds);
        total_ms += seconds * 1e3;
        rtcReleaseScene(s);
    }
    count_ms(state, total_ms);
}

// Embree builds on one thread pool for the whole process, as large as the largest thread
// count of the devices alive: a device limited to one thread builds on one thread only
// while the all-thread device is closed. The one-thread builds therefore close it (and
// the traced mesh with it) and run on a device of their own; the next figure opens it again.
void commit_scene(State& state, const BenchMesh& mesh, RTCBuildQuality quality, int threads) {
    if (threads == 1) {
        release_embree_mesh();
        if (embree.device) rtcReleaseDevice(embree.device);
        embree.device = nullptr;
        if (!load_mesh(state, mesh)) return;
    } else if (!use_mesh(state, mesh)) {
        return;
    }
    RTCDevice device = threads == 1 ? new_device("threads=1") : embree.device;
    if (!device) return state.SkipWithError("no Embree device");
    RTCGeometry geometry = threads == 1 ? make_geometry(device) : embree.geometry;
    const double prims = static_cast<double>(scene.primitives.size());
    time_commits(state, device, geometry, quality);
    if (threads == 1) {
        rtcReleaseGeometry(geometry);
        rtcReleaseDevice(device);
    }
    count_rate(state, "Mprims_per_s", prims * 1e-6);
}

RTCRay embree_ray(Vec3 origin, Vec3 unit_dir, float tnear, float tfar) {
    RTCRay r;
    r.org_x = origin.x, r.org_y = origin.y, r.org_z = origin.z;
    r.dir_x = unit_dir.x, r.dir_y = unit_dir.y, r.dir_z = unit_dir.z;
    r.tnear = tnear;
    r.tfar = tfar;
    r.time = 0;
    r.mask = ~0u;
    r.id = 0;
    r.flags = 0;
    return r;
}

long trace_primary(int side) {
    const RTCScene s = embree.traced;
    long hits = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : hits)
    for (int y = 0; y < side; ++y) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (int x = 0; x < side; ++x) {
            const Ray ray = primary_ray(x, y);
            RTCRayHit rh;
            rh.ray = embree_ray(ray.origin, ray.dir, 0, INFINITY);
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(s, &context, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
    }
    return hits;
}

// The triangle test's own minimum distance in orvex; shadow rays start on the surface.
constexpr float kShadowNear = 1e-9f;

long trace_shadows(const PrimaryHits& hits, int side, Vec3 light) {
    const RTCScene s = embree.traced;
    long occluded = 0;
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : occluded)
    for (int y = 0; y < side; ++y) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        for (int x = 0; x < side; ++x) {
            const size_t i = static_cast<size_t>(y) * side + x;
            if (!hits.hit[i]) continue;
            const Vec3 d = light - hits.point[i];
            RTCRay ray = embree_ray(hits.point[i], normalized(d), kShadowNear, length(d));
            rtcOccluded1(s, &context, &ray);
            occluded += ray.tfar < 0;  // Embree marks an occluded ray with tfar = -inf
        }
    }
    return occluded;
}

// A mesh's v and f lines read plainly, as a model viewer over Embree reads them: shared
// vertices, faces of three or more corners cut into fans, 1-based and negative indices.
struct PlainMesh {
    std::vector<float> vertices;  // x, y, z
    std::vector<unsigned> indices;  // three per triangle
};

// The index of an f line's corner ("7", "7/1", "7//3", "-2"), 0-based; false when the
// corner names no vertex read so far.
bool corner_index(const char*& p, const char* end, size_t vertices, unsigned& index) {
    long k = 0;
    const std::from_chars_result r = std::from_chars(p, end, k);
    if (r.ec != std::errc()) return false;
    p = r.ptr;
    while (p < end && *p != ' ' && *p != '\t') ++p;  // texture and normal indices
    const long i = k < 0 ? static_cast<long>(vertices) + k : k - 1;
    if (i < 0 || static_cast<size_t>(i) >= vertices) return false;
    index = static_cast<unsigned>(i);
    return true;
}

bool read_plain_mesh(const std::string& path, PlainMesh& mesh) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char line[512];
    std::vector<unsigned> corners;
    while (std::fgets(line, sizeof line, f)) {
        const char* end = line + std::strlen(line);
        const auto skip = [&](const char* p) {
            while (p < end && (*p == ' ' || *p == '\t')) ++p;
            return p;
        };
        if (line[0] == 'v' && line[1] == ' ') {
            const char* p = line + 2;
            for (int k = 0; k < 3; ++k) {
                float x = 0;
                p = std::from_chars(skip(p), end, x).ptr;
                mesh.vertices.push_back(x);
            }
        } else if (line[0] == 'f' && line[1] == ' ') {
            corners.clear();
            unsigned index;
            for (const char* p = skip(line + 2); p < end && *p != '\n' && *p != '\r'; p = skip(p))
                if (corner_index(p, end, mesh.vertices.size() / 3, index)) corners.push_back(index);
                else break;
            for (size_t i = 1; i + 1 < corners.size(); ++i)
                mesh.indices.insert(mesh.indices.end(), {corners[0], corners[i], corners[i + 1]});
        }
    }
    std::fclose(f);
    return true;
}

// A plain mesh copied into the buffers of a new geometry on the all-thread device.
RTCGeometry plain_geometry(const PlainMesh& plain) {
    RTCGeometry geometry = rtcNewGeometry(embree.device, RTC_GEOMETRY_TYPE_TRIANGLE);
    std::copy(plain.vertices.begin(), plain.vertices.end(),
              static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), plain.vertices.size() / 3)));
    std::copy(plain.indices.begin(), plain.indices.end(),
              static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                             3 * sizeof(unsigned), plain.indices.size() / 3)));
    rtcCommitGeometry(geometry);
    return geometry;
}

// The first build of a process, as orvex_bench's: the mesh read plainly, then its first
// high-quality commit timed. bench/run.sh runs it alone in a process of its own.
void first_build(State& state, const BenchMesh& mesh) {
    PlainMesh plain;
    if (!read_plain_mesh(mesh_path(mesh), plain) || plain.indices.empty())
        return state.SkipWithError("mesh missing or unreadable");
    RTCGeometry geometry = plain_geometry(plain);
    time_commits(state, embree.device, geometry, RTC_BUILD_QUALITY_HIGH);
    rtcReleaseGeometry(geometry);
}

// The big mesh as a viewer over Embree opens it: read plainly, copied into Embree's
// buffers (the parsed arrays freed) and built at high quality on all threads; the peak
// resident set of that, and what stays resident, per triangle.
void big_model(State& state, const BenchMesh& mesh) {
    const std::string path = mesh_path(mesh);
    if (!is_file(path)) return state.SkipWithError("mesh not made (bench/run.sh makes it where memory allows)");
    release_embree_mesh();
    release_bench_scene();
    const size_t before = resident_bytes();
    restart_peak_resident();
    double read_ms = 0, build_ms = 0, triangles = 0;
    RTCScene built = nullptr;
    RTCGeometry geometry = nullptr;
    for (auto _ : state) {
        const BenchClock::time_point start = BenchClock::now();
        PlainMesh plain;
        if (!read_plain_mesh(path, plain) || plain.indices.empty()) return state.SkipWithError("mesh unreadable");
        read_ms = seconds_since(start) * 1e3;
        triangles = static_cast<double>(plain.indices.size() / 3);
        geometry = plain_geometry(plain);
        plain = PlainMesh{};
        built = commit(embree.device, geometry, RTC_BUILD_QUALITY_HIGH);
        build_ms = seconds_since(start) * 1e3 - read_ms;
    }
    const double peak = static_cast<double>(peak_resident_bytes()) - static_cast<double>(before);
    const double kept = static_cast<double>(resident_bytes()) - static_cast<double>(before);
    if (built) rtcReleaseScene(built);
    if (geometry) rtcReleaseGeometry(geometry);
    state.counters["read_ms"] = read_ms;
    state.counters["build_ms"] = build_ms;
    state.counters["first_frame_ms"] = read_ms + build_ms;
    state.counters["peak_bytes_per_tri"] = peak / triangles;
    state.counters["bytes_per_tri"] = kept / triangles;
}

void register_figures() {
    const std::vector<int> threads = bench_thread_counts();
    for (const BenchMesh& mesh : kBenchMeshes) {
        for (auto [figure, quality] : {std::pair{"build_medium", RTC_BUILD_QUALITY_MEDIUM},
                                       std::pair{"build_high", RTC_BUILD_QUALITY_HIGH}})
            for (int t : threads)
                benchmark::RegisterBenchmark(figure_name(figure, {mesh.label}, t).c_str(), commit_scene, mesh,
                                             quality, t)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
        register_ray_figures<use_mesh, trace_primary, trace_shadows>(mesh, threads);
    }
    // The first build's figure (run alone), then the big mesh last, as in orvex_bench.
    register_process_figures(first_build, big_model);
    for (int t : threads)
        benchmark::RegisterBenchmark(
            figure_name("build_high", {kBigMesh.label}, t).c_str(),
            [](State& state, int threads) {
                if (!is_file(mesh_path(kBigMesh))) return state.SkipWithError("mesh not made");
                commit_scene(state, kBigMesh, RTC_BUILD_QUALITY_HIGH, threads);
            },
            t)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    bench_start(argc, argv);
    embree.device = new_device(nullptr);
    if (!embree.device) {
        std::fprintf(stderr, "embree_bench: cannot create an Embree device (error %i)\n", rtcGetDeviceError(nullptr));
        return 1;
    }
    const int status = run_figures(argc, argv, register_figures);
    release_embree_mesh();
    if (embree.device) rtcReleaseDevice(embree.device);
    return status;
}
