#include "fuzz_support.h"

#include <omp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/render_engine.h"
#include "geometry/primitive.h"
#include "scene_io/obj_scene.h"
#include "shading/lighting.h"
#include "shading/material_shaders.h"
#include "support/scene_fixture.h"

namespace {

// Formats every message, so that its arguments are checked, and drops the text.
void discard_sink(const char* format, va_list args) {
    char text[5000];
    std::vsnprintf(text, sizeof text, format, args);
}

int no_progress(Scene&) { return 0; }

std::string working_folder;

void remove_working_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(working_folder, ignored);
}

void quiet_program() {
    log_sink = status_sink = discard_sink;
    progress_hook = no_progress;
    window_reopen_hook = nullptr;
    debug_level = 3;
}

// In memory where the system offers it: every input is written to a file and read back.
void make_working_folder() {
    char in_memory[] = "/dev/shm/orvex_fuzz_XXXXXX";
    char on_disk[] = "/tmp/orvex_fuzz_XXXXXX";
    const char* folder = mkdtemp(in_memory);
    if (!folder) folder = mkdtemp(on_disk);
    if (!folder || chdir(folder) != 0) {
        std::perror("orvex fuzz: no working folder");
        std::abort();
    }
    working_folder = folder;
    std::atexit(remove_working_folder);
}

// Paths that are no regular file, for `load`, `parse load` and `mtllib` lines to name:
// a reader that opened one would fail, wait for a writer for ever, or read without end.
void make_awkward_paths() {
    for (const char* type : {"orx", "obj", "mtl"}) {
        const std::string name(type);
        std::error_code ignored;
        std::filesystem::create_directory("adir." + name, ignored);
        mkfifo(("pipe." + name).c_str(), 0600);
        std::filesystem::create_symlink("/dev/zero", "zero." + name, ignored);
    }
}

// A save never replaces a file: the frames earlier inputs saved go, or every save_frame
// line would add a file to the folder and try each taken name before a free one.
void remove_saved_frames() {
    std::error_code error;
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".bmp") std::filesystem::remove(it->path(), error);
}

}  // namespace

void fuzz_start_up() {
    static bool started = false;
    if (started) return;
    started = true;
    make_working_folder();
    make_awkward_paths();
    start_up(1);
    omp_set_num_threads(1);
    max_frame_pixels = kFuzzFramePixels;
    max_nested_loads = kFuzzNestedLoads;
    max_model_triangles = kFuzzModelTriangles;
    max_gloss_samples = kFuzzGlossSamples;
    max_shadow_samples = kFuzzShadowSamples;
    fixed_frame_ms = 40;
    fuzz_reset_scene();
}

void fuzz_reset_scene() {
    remove_saved_frames();
    reset_scene();
    quiet_program();
}

void fuzz_release_scene() {
    release_scene();
    current_engine.reset();
}

void fuzz_write_file(const char* name, std::string_view bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::perror(name);
        std::abort();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void fuzz_render_small_frame() {
    if (!current_engine) return;
    scene.width = std::min(scene.width, 1);
    scene.height = std::min(scene.height, 1);
    scene.max_recurs = std::min(scene.max_recurs, 0);
    quiet_program();
    // The first empty slot ends the light list: the lights after the first two sit out.
    PrimitiveBase* resting = scene.lights[kFuzzRenderLights];
    scene.lights[kFuzzRenderLights] = nullptr;
    frame_step();
    scene.lights[kFuzzRenderLights] = resting;
}
