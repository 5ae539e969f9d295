#include "support/scene_fixture.h"

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/scene_load.h"
#include "engines/normal_engine.h"
#include "geometry/primitive.h"
#include "geometry/sphere.h"
#include "geometry/stack_bvh.h"
#include "post/post_shader.h"
#include "shading/shader_registry.h"

void reset_scene() {
    release_post_slots();
    register_post_shaders();
    for (PrimitiveBase* p : scene.primitives) delete p;
    scene.primitives.clear();
    for (PrimitiveBase*& light : scene.lights) {
        delete light;
        light = nullptr;
    }
    delete scene.background;
    scene.background = nullptr;
    delete scene.accelerator;
    scene.accelerator = nullptr;
    scene.bounds = {};
    delete scene.camera;
    scene.camera = new Camera();

    scene.clock_ms = 0;
    scene.max_recurs = 2;
    scene.sub_dis = 16;
    scene.sub_var = 30;
    scene.sub_level = 1;
    scene.width = scene.height = 512;
    scene.light_count = 0;
    scene.name[0] = scene.outname[0] = '\0';
    for (auto* image : {&scene.frame_image, &scene.frame_scratch, &scene.frame_extra}) image->clear();
    scene.pixel_records.clear();
    scene.pixel_records_alt.clear();
    scene.buffer_width = scene.buffer_height = 0;

    interpolate = 1;
    current_engine = std::make_unique<NormalEngine>();
    log_sink = status_sink = stdout_sink;
    window_reopen_hook = nullptr;
    debug_level = 6;  // quiet unless a test asks for the log
    ensure_background();
}

void finish_scene() { setup_scene(); }

Sphere* sphere_scene(int side, Vec3 pos, float radius) {
    reset_scene();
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
    return sphere;
}
