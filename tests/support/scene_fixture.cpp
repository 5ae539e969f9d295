/*
 * Puts the global scene, and the hooks and settings around it, into a known state for each test.
 * The order is reset_scene, add objects, finish_scene; sphere_scene runs all of it for one sphere.
 */
#include "support/scene_fixture.h"

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "frontend/commands.h"
#include "geometry/primitive.h"
#include "geometry/sphere.h"
#include "post/post_shader.h"
#include "scene_io/scene_keywords.h"
#include "shading/shader_registry.h"

void reset_scene() {
    release_scene();
    register_post_shaders();
    scene.camera = new Camera();
    // These globals live outside the scene, so a value left by an earlier test would otherwise
    // carry over.
    interpolate = 1;
    current_engine = std::make_unique<NormalEngine>();
    log_sink = status_sink = stdout_sink;
    window_reopen_hook = nullptr;
    parse_command_hook = run_command;
    debug_level = 6;  // quiet unless a test asks for the log
    ensure_background();
}

void finish_scene() { setup_scene(); }

Sphere* sphere_scene(int side, Vec3 pos, float radius) {
    reset_scene();
    // Set before finish_scene, which sizes the buffers from it.
    scene.width = scene.height = side;
    auto* sphere = new Sphere();
    sphere->pos = pos;
    sphere->radius = radius;
    sphere->diffuse = sphere->ambient = {200, 200, 200};
    sphere->shader = shader_lookup("general");
    sphere->update();
    add_primitive(sphere);
    scene.camera->lookat = {0, 0, 1};
    scene.camera->up = {0, 1, 0};
    finish_scene();
    // The scene holds the sphere, so the pointer is good only until the next reset_scene.
    return sphere;
}

ShadeRecord stored_record(size_t slot) {
    const size_t width = static_cast<size_t>(scene.width);
    ShadeRecord rec;
    // Slots run row by row: at width 16, slot 35 is pixel (3, 2). A zero width would divide by
    // zero.
    scene.pixel_records.load(slot, static_cast<int>(slot % width), static_cast<int>(slot / width), rec);
    return rec;
}

int32_t object_number(size_t i) {
    const PrimitiveBase* p = scene.primitives[i];
    return p->face_objnum(p->face_at(i));
}
