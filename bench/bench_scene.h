#pragma once
// What the orvex and Embree benchmarks share: the meshes, loading a scene the way the
// program does, the camera's primary rays, the shadow rays' origins and light, and the
// names the figures are reported under (the same in both programs, so runs pair up).
#include <cstddef>
#include <string>
#include <vector>

#include "core/camera.h"
#include "core/ray.h"
#include "core/scene.h"

// The meshes, written by make_mesh (bench/run.sh asks it for 10k, 100k and 1M triangles).
struct BenchMesh {
    const char* label;  // in figure names
    const char* file;   // in the mesh folder
};

inline constexpr BenchMesh kBenchMeshes[] = {
    {"10k", "sphere_10k.obj"},
    {"100k", "sphere_100k.obj"},
    {"1M", "sphere_1M.obj"},
};
inline constexpr int kBenchSides[] = {512, 1024};  // square frames
// The mesh of the big-model figures, which bench/run.sh writes only where memory allows.
inline constexpr BenchMesh kBigMesh = {"10M", "sphere_10M.obj"};

// Starts the process as main does, with the log silenced, and takes the benchmark's own
// flags out of argv: --mesh_dir=PATH (default "meshes") and --r1=PATH (default the
// source tree's bench/r1.orx).
void bench_start(int& argc, char** argv);
std::string mesh_path(const BenchMesh& mesh);
const std::string& r1_path();

// Thread counts every figure is measured at: 1 and all processors.
std::vector<int> bench_thread_counts();
// "figure/part/part/threads:N" (the parts are the mesh label, the frame side, ...);
// without the thread part when threads is 0, for figures that run on one thread anyway.
std::string figure_name(const char* figure, const std::vector<std::string>& parts, int threads = 0);

// Loads a scene file through load_scene after releasing every object of the previous
// one, so that each load starts from an empty scene. False when the file is missing or
// the reader fails. The program's diagnostics on standard output are discarded.
bool load_bench_scene(const std::string& path);
// Loads the scene file unless it is the one loaded last.
bool use_scene(const std::string& path);
// Releases the loaded scene (release_scene) and gives the empty scene a fresh camera.
void release_bench_scene();

// Frame of side x side pixels with the camera updated for it, as a frame size change
// does; the camera's placement stays what the load gave it.
void set_frame(int side);

// The primary ray of pixel (x, y), exactly as trace_pixel builds it.
inline Ray primary_ray(int x, int y) {
    Ray ray;
    ray.origin = scene.camera->pos;
    prepare_ray(ray, primary_direction(*scene.camera, static_cast<float>(x), static_cast<float>(y)));
    return ray;
}

// The points the general shader casts its shadow rays from, for every pixel of the
// current frame (set_frame), row by row: each primary hit moved 0.1 along the unit
// surface normal, as that shader moves it. hit[i] tells whether pixel i has one (a miss,
// or a surface seen from behind, has none). Found with orvex's closest_hit, so that both
// programs cast the same shadow rays.
struct PrimaryHits {
    std::vector<Vec3> point;
    std::vector<unsigned char> hit;
    long count = 0;
};
PrimaryHits find_primary_hits(int side);

// The point light beside the camera: the default light of a scene without camera.
Vec3 shadow_light();

// Resident set size of the process (/proc/self/statm), read after freed memory was
// handed back to the system, so that it shows what lives.
size_t resident_bytes();
// The process's peak resident set size (VmHWM), and a restart of that peak from what is
// resident now, so that a figure can read the peak of its own work.
size_t peak_resident_bytes();
void restart_peak_resident();
// Whether path names a regular file.
bool is_file(const std::string& path);

// Discards what the program prints on standard output while it lives (the build and
// reader diagnostics), so that the benchmark report stays readable.
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_fd;
};
