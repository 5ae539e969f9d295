/*
 * Sets up what the benchmark programs measure on: it starts the renderer quietly, keeps one scene
 * loaded at a time, finds shadow-ray origins and reads the process's memory figures. The
 * file-local paths are filled from the command line by bench_start, which therefore comes before
 * any path lookup. A scene is then loaded, set_frame sizes it, and find_primary_hits traces it at
 * that same size. The path of the loaded scene is remembered, so figures on the same file share
 * one load.
 */
#include "bench_scene.h"

#include <fcntl.h>
#include <malloc.h>
#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/debug_log.h"
#include "core/scene_load.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"

namespace {

std::string mesh_dir = "meshes";
std::string r1_file = ORVEX_SOURCE_DIR "/bench/r1.orx";
std::string loaded_path;  // the scene loaded last, empty when none

void quiet_sink(const char*, va_list) {}

// How far the general shader lifts a hit point off the surface before lighting it.
constexpr float kShadeOffset = 0.1f;

// Takes "--name=value" out of argv into value, which keeps its default otherwise.
void take_flag(int& argc, char** argv, const char* name, std::string& value) {
    const size_t len = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        // The first len characters matched, so argv[i][len] is at worst the terminator. Requiring
        // '=' there keeps "--r1x=a" from being taken for "--r1".
        if (std::strncmp(argv[i], name, len) != 0 || argv[i][len] != '=') continue;
        value = argv[i] + len + 1;
        for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];  // argv[argc] is the null end
        --argc;
        return;
    }
}

}  // namespace

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void bench_start(int& argc, char** argv) {
    // Both flags must leave argv before run_figures, which exits with 1 on arguments Google
    // Benchmark doesn't recognize.
    take_flag(argc, argv, "--mesh_dir", mesh_dir);
    take_flag(argc, argv, "--r1", r1_file);
    start_up(1);
    log_sink = status_sink = quiet_sink;
    // Start-up's hook saves the frame beside the scene whenever a frame runs long.
    progress_hook = nullptr;
}

std::string mesh_path(const BenchMesh& mesh) { return mesh_dir + "/" + mesh.file; }

const std::string& r1_path() { return r1_file; }

std::vector<int> bench_thread_counts() {
    const int all = omp_get_num_procs();
    // One processor gives a single entry, so no figure is registered twice under one name.
    if (all <= 1) return {1};
    return {1, all};
}

std::string figure_name(const char* figure, const std::vector<std::string>& parts, int threads) {
    std::string name = figure;
    for (const std::string& part : parts) name += "/" + part;
    // For example, "build_high" with the part "1M" and 8 threads gives "build_high/1M/threads:8".
    return threads > 0 ? name + "/threads:" + std::to_string(threads) : name;
}

void release_bench_scene() {
    release_scene();
    scene.camera = new Camera();
    loaded_path.clear();
}

bool load_bench_scene(const std::string& path) {
    // Released before the file check, so a failed load leaves an empty loaded_path and the next
    // use_scene tries again.
    release_bench_scene();
    if (!is_file(path)) {
        std::fprintf(stderr, "orvex bench: %s is missing (bench/run.sh makes the meshes with make_mesh)\n",
                     path.c_str());
        return false;
    }
    bool ok;
    {
        QuietStdout quiet;
        ok = load_scene(path.c_str());
    }
    if (!ok) {
        std::fprintf(stderr, "orvex bench: %s could not be read\n", path.c_str());
        return false;
    }
    loaded_path = path;
    return true;
}

bool use_scene(const std::string& path) {
    return path == loaded_path || load_bench_scene(path);
}

void set_frame(int side) {
    scene.width = scene.height = side;
    camera_update(*scene.camera);
}

PrimaryHits find_primary_hits(int side) {
    assert(scene.accelerator && scene.width == side && scene.height == side);
    PrimaryHits hits;
    const size_t pixels = static_cast<size_t>(side) * static_cast<size_t>(side);
    hits.point.assign(pixels, Vec3{});
    hits.hit.assign(pixels, 0);
    long count = 0;
    // This setting outlasts the call: a caller measuring at another thread count must set it
    // afterwards.
    omp_set_num_threads(omp_get_num_procs());
#pragma omp parallel for schedule(dynamic, 1) reduction(+ : count)
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const Ray ray = primary_ray(x, y);
            HitRecord hit;
            if (!scene.accelerator->closest_hit(ray, hit)) continue;
            const Vec3 normal = normalized(hit.prim->face_normal_at(hit.point, hit.face));
            if (dot(normal, ray.dir) > 0) continue;
            // Row by row: at side 512, pixel (3, 2) is entry 2 * 512 + 3 = 1027. Each pixel has
            // its own entry, so the threads write without a lock.
            const size_t i = static_cast<size_t>(y) * side + x;
            hits.point[i] = hit.point + normal * kShadeOffset;
            hits.hit[i] = 1;
            ++count;
        }
    }
    hits.count = count;
    return hits;
}

Vec3 shadow_light() {
    assert(scene.lights[0]);
    return scene.lights[0]->pos;
}

size_t resident_bytes() {
    malloc_trim(0);
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    // The second statm field counts pages, so 1000 pages of 4096 bytes give 4096000. An unreadable
    // file gives 0.
    return read == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

size_t peak_resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lu kB", &kb) == 1) break;
    std::fclose(f);
    return kb * 1024;
}

void restart_peak_resident() {
    // "5" to clear_refs sets the peak to the present resident set (Linux 4.0 and later).
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    // When the file can't be opened, the earlier peak stands.
    if (!f) return;
    std::fputs("5", f);
    std::fclose(f);
}

QuietStdout::QuietStdout() {
    // Text buffered before this point still belongs on the real output; unflushed, it would end up
    // in /dev/null.
    std::fflush(stdout);
    saved_fd = dup(STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
}

QuietStdout::~QuietStdout() {
    // Flushed while the descriptor still points at /dev/null, or the buffered diagnostics would
    // appear once it is restored.
    std::fflush(stdout);
    if (saved_fd < 0) return;
    dup2(saved_fd, STDOUT_FILENO);
    close(saved_fd);
}
