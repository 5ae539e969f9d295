#include "core/scene_load.h"

#include <malloc.h>
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/camera.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/progress.h"
#include "core/printable.h"
#include "core/random.h"
#include "core/scene.h"
#include "engines/normal_engine.h"
#include "frontend/commands.h"
#include "frontend/frame_save.h"
#include "geometry/background.h"
#include "geometry/light.h"
#include "geometry/mesh_shading.h"
#include "geometry/stack_bvh.h"
#include "post/post_shader.h"
#include "scene_io/obj_scene.h"
#include "scene_io/scene_keywords.h"
#include "scene_io/scene_reader.h"
#include "scene_io/text_file.h"
#include "shading/shader_registry.h"

void (*window_reopen_hook)() = nullptr;
int max_nested_loads = 16;

namespace {

// A scene file may load another (through a `parse` line). Such loads nest at most
// kMaxLoadDepth deep and number at most max_nested_loads within one outermost load, so
// a file that loads itself, once or on every line, ends instead of recursing or
// multiplying its loads.
constexpr int kMaxLoadDepth = 4;
int load_depth = 0;    // loads in progress
int nested_loads = 0;  // loads started from scene files since the outermost load began
// Why the outermost load's file could not be read; logged once the scene is set up.
char held_failure[4096];

void copy_path(char* dst, const char* src) {
    std::snprintf(dst, kPathSize, "%s", src);
}

// The text after the last '.', at most 15 characters; empty without a '.'.
void file_type(const char* path, char type[16]) {
    const char* dot = std::strrchr(path, '.');
    std::snprintf(type, 16, "%s", dot ? dot + 1 : "");
}

int read_orx(Scene& s) { return read_scene_file(s); }
int read_obj(Scene& s) { return load_obj_scene(s.name, s); }

// The readers by file type, which matches in any letter case (exported assets are often
// named MODEL.OBJ).
struct SceneReader {
    const char* type;
    int (*read)(Scene& s);
};

constexpr SceneReader kSceneReaders[] = {{"orx", read_orx}, {"obj", read_obj}};

const SceneReader* reader_for(const char* path) {
    char type[16];
    file_type(path, type);
    for (const SceneReader& r : kSceneReaders)
        if (strcasecmp(type, r.type) == 0) return &r;
    return nullptr;
}

void report_unknown_type(const char* path) {
    report_load_failure("unknown scene type: %s\n", printable(path).text);
}

void release_lights() {
    // Every slot, so that a light after an emptied slot is freed too.
    for (PrimitiveBase*& light : scene.lights) {
        delete light;
        light = nullptr;
    }
    // The readers place lights from light_count up; a new scene starts at slot 0.
    scene.light_count = 0;
}

void log_held_failure() {
    if (!held_failure[0]) return;
    debug_log(5, "%s", held_failure);
    held_failure[0] = '\0';
}

void clamp_frame_size() {
    int32_t w = scene.width, h = scene.height;
    if (fit_frame_size(w, h)) {
        debug_log(5, "Warning- frame %ix%i is out of range, using %ix%i\n", scene.width, scene.height, w, h);
        scene.width = w;
        scene.height = h;
    }
}

}  // namespace

const char* parse_args(int argc, char** argv) {
    static char path[kPathSize];
    copy_path(path, "test.orx");
    if (argc <= 1) {
        debug_log(5, "Warning- no scene given, trying test.obj...\n");
        if (std::FILE* f = std::fopen("test.obj", "r")) {
            std::fclose(f);
            copy_path(path, "test.obj");
        } else {
            debug_log(5, "Could not load test.obj, trying test.orx...\n");
        }
    } else {
        copy_path(path, argv[1]);
    }
    debug_log(2, "reading scene from: %s\n", path);
    return path;
}

void ensure_background() {
    if (scene.background) return;
    debug_log(3, "Creating background Color\n");
    auto* bg = new Background();
    bg->objnum = kBackgroundObjnum;
    bg->refract = 1;
    bg->shader = shader_lookup("back_black");
    scene.background = bg;
    scene.light_count = 0;
}

void allocate_buffers() {
    debug_log(3, "Allocating buffers\n");
    clamp_frame_size();
    release_buffers(scene);  // the old frame's memory goes before the new one is taken
    size_t pixels = static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height);
    for (auto* image : {&scene.frame_image, &scene.frame_scratch, &scene.frame_extra}) image->assign(pixels * 3, 0);
    scene.pixel_records.assign(pixels);
    scene.buffer_width = scene.width;
    scene.buffer_height = scene.height;
}

void rebuild_accelerator() {
    delete scene.accelerator;
    scene.accelerator = new StackBVH();
    scene.accelerator->build(scene.primitives);
    scene.bounds = {scene.accelerator->bounds_min, scene.accelerator->bounds_max};
}

void setup_scene() {
    allocate_buffers();
    ensure_background();
    camera_update(*scene.camera);
    rebuild_accelerator();
    const Vec3 lo = scene.bounds.lo, hi = scene.bounds.hi;
    if (is_empty(scene.bounds))
        debug_log(4, "Bounding dim: empty\n");
    else
        debug_log(4, "Bounding dim: %.2f %.2f %.2f ... %.2f %.2f %.2f\n", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    debug_log(3, "render options\n");
    debug_log(3, "  sub-distance: %i\n", scene.sub_dis);
    debug_log(3, "  sub-variance: %i\n", scene.sub_var);
    debug_log(3, "  sub-max level: %i\n", scene.sub_level);
    debug_log(3, "  max recursions: %i\n", scene.max_recurs);
    debug_log(3, "  debug_level: %i\n", debug_level);
    debug_log(3, "scene data\n");
    debug_log(3, "  width: %i, height: %i\n", scene.width, scene.height);
    debug_log(3, "  name: %s, outname: %s\n", printable(scene.name).text, printable(scene.outname).text);
}

namespace {

void log_file_type(const char* path) {
    char type[16];
    file_type(path, type);
    debug_log(2, "reading scene\n");
    debug_log(4, "file type is: %s\n", printable(type).text);
}

// Reads path with the reader of its type into the scene as it stands; false when there
// is no reader for it or the reader fails.
bool read_file(const char* path) {
    const SceneReader* reader = reader_for(path);
    if (!reader) {
        report_unknown_type(path);
        return false;
    }
    const size_t before = scene.primitives.size();
    const bool ok = reader->read(scene) != 0;
    if (ok && scene.primitives.size() == before) debug_log(5, "no objects in %s\n", printable(path).text);
    return ok;
}

// A load started by the file being read adds that file's objects and lights (and places
// the camera if it has a camera block) to the scene being read: the settings, buffers and
// lights of the outer file stay, and the outermost load sets the scene up once read.
bool read_nested(const char* path) {
    char outer[kPathSize];
    copy_path(outer, scene.name);
    copy_path(scene.name, path);  // the readers read the file scene.name names
    log_file_type(scene.name);
    const bool ok = read_file(scene.name);
    copy_path(scene.name, outer);
    return ok;
}

// The outermost load: a fresh start of settings, lights and buffers, the file read, the
// earlier scene's objects released, then the scene set up, with the default camera and
// light when no file gave a camera.
bool read_and_set_up(const char* path) {
    copy_path(scene.name, path);
    release_lights();
    release_buffers(scene);
    scene.camera->lookat = {};
    scene.camera->pos = {};
    log_file_type(scene.name);
    ensure_background();
    reset_render_settings(scene);

    held_failure[0] = '\0';
    report_progress("reading the scene", 0, 0);
    // A new scene starts under the default sky; its file may choose another.
    scene.background->shader = shader_lookup("back_black");
    // The earlier scene's objects are released unused once the file is read.
    release_mesh_shading();
    const size_t earlier = scene.primitives.size();
    const bool ok = read_file(scene.name);
    // A user's load replaces the scene; one started by the file being read adds to it.
    release_primitives_before(earlier);

    debug_log(2, "setting up scene\n");
    report_progress("setting up the scene", 0, 0);
    setup_scene();
    end_progress();
    if (scene.camera->lookat == scene.camera->pos) {
        debug_log(3, "No camera setup? Adding a default camera.\n");
        default_camera(scene);
        default_light(scene);
        debug_level = 4;
    }
    // Whatever an engine kept of the earlier frame (pixel records among it) goes.
    if (current_engine) current_engine->clear();
    log_held_failure();
    return ok;
}

// Whether a load may start now; one that the file being read starts beyond the limits
// is refused with a warning.
bool may_load(const char* path) {
    if (load_depth >= kMaxLoadDepth) {
        debug_log(5, "Warning- load of %s not run: scenes nested %i deep\n", printable(path).text, load_depth);
        return false;
    }
    if (load_depth > 0 && nested_loads >= max_nested_loads) {
        debug_log(5, "Warning- load of %s not run: %i nested loads already\n", printable(path).text, nested_loads);
        return false;
    }
    return true;
}

}  // namespace

bool load_scene(const char* path) {
    if (!may_load(path)) return false;
    nested_loads = load_depth == 0 ? 0 : nested_loads + 1;
    ++load_depth;
    const bool ok = load_depth == 1 ? read_and_set_up(path) : read_nested(path);
    --load_depth;
    post_chain_scene_loaded();
    return ok;
}

bool reload_scene(const char* path) {
    if (!may_load(path)) return false;
    // Report what cannot be read as the reader would, and keep the scene on screen as it is.
    const SceneReader* reader = reader_for(path);
    if (!reader) {
        report_unknown_type(path);
        return false;
    }
    const char* reason;
    std::FILE* f = open_regular_file(path, &reason);
    if (!f) {
        // In the readers' words, as a console line (the frame-rate line would overwrite
        // it on the status line at once).
        debug_log(4, "%s\n", read_error(path, reason).text);
        return false;
    }
    std::fclose(f);
    bool ok = load_scene(path);
    if (window_reopen_hook) window_reopen_hook();
    return ok;
}

void report_load_failure(const char* format, ...) {
    char text[sizeof held_failure];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (load_depth == 1)
        std::memcpy(held_failure, text, sizeof text);
    else
        debug_log(5, "%s", text);
}

void release_scene() {
    release_post_slots();
    delete scene.accelerator;
    release_primitives_before(scene.primitives.size());
    release_lights();
    delete scene.background;
    delete scene.camera;
    release_mesh_shading();
    scene = Scene{};
}

uint32_t clock_seed() {
    uint32_t t = wall_clock_ms();
    return (t % 1000u) * 1000u * (t / 1000u);
}

void start_up(uint32_t seed) {
    // Blocks of 128 KiB and more always get mappings of their own (glibc would otherwise
    // raise that bound as large blocks are freed), so that a model's reader records, once
    // freed, hand their memory back instead of leaving holes in the heap under the build.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    seed_rand15(seed);
    current_engine = std::make_unique<NormalEngine>();
    log_sink = status_sink = stdout_sink;
    progress_hook = save_frame;
    parse_command_hook = run_command;
    debug_level = 3;
    if (!scene.camera) scene.camera = new Camera();
    register_post_shaders();
}
