/*
 * Builds small scenes in the global scene, renders them and tells which pixels were traced. A test
 * first calls one of the make functions, which reset the scene, set size and camera, and end with
 * finish_scene. It may then call forget_traces, render, and ask traced about single pixels. The
 * fixture class puts the shared globals back after each test.
 */
#include "engines/engine_fixture.h"

#include "core/camera.h"
#include "core/frame_step.h"
#include "engines/engine_frame.h"
#include "engines/render_engine.h"
#include "geometry/plane.h"
#include "geometry/sphere.h"
#include "support/scene_fixture.h"

namespace {

// Leaves stop_frame alone, so a frame is not cut short by this hook.
int no_progress(Scene&) { return 1; }

void place_camera() {
    scene.camera->pos = {0, 0, -10};
    scene.camera->lookat = {0, 0, 0};
    scene.camera->up = {0, 1, 0};
}

}  // namespace

// A hit at x = 1, y = -2 gives 136, 112, 140. Coordinates within 15 units of the origin keep all
// channels between 8 and 248, so none needs clamping.
void paint_by_position(ShadeRecord& rec, Color& out) {
    out = {128 + rec.hit_point.x * 8, 128 + rec.hit_point.y * 8, 128 + (rec.hit_point.x - rec.hit_point.y) * 4};
}

void make_wall_scene(int width, int height, ShaderFn shader, float ball_radius) {
    reset_scene();
    scene.width = width;
    scene.height = height;
    place_camera();
    auto* wall = new Plane();
    wall->pos = {0, 0, 0};
    wall->normal = {0, 0, -1};
    wall->shader = shader;
    wall->update();
    add_primitive(wall);
    if (ball_radius > 0) {
        // finish_scene comes only at the end, so the camera is updated here, before its direction
        // for the pixel is asked for.
        camera_update(*scene.camera);
        // On the ray of pixel (0, 0), one unit in front of the wall.
        const Vec3 d = normalized(primary_direction(*scene.camera, 0, 0));
        auto* ball = new Sphere();
        // Scaling by 9 / d.z makes the z part of the step exactly 9 whatever the slant of the ray:
        // from z = -10 the centre lands at z = -1. This needs d.z above zero, which a camera
        // facing +z gives.
        ball->pos = scene.camera->pos + d * ((9 / d.z));
        ball->radius = ball_radius;
        ball->shader = shader;
        ball->update();
        add_primitive(ball);
    }
    finish_scene();
}

void make_empty_scene(int width, int height, ShaderFn background_shader) {
    reset_scene();
    scene.width = width;
    scene.height = height;
    place_camera();
    scene.background->shader = background_shader;
    finish_scene();
}

// Returns a copy, so a later render leaves earlier pictures intact for comparison.
std::vector<uint8_t> render_with(RenderEngine& engine) {
    engine.render(scene);
    return scene.frame_image;
}

::testing::AssertionResult all_flat(const std::vector<uint8_t>& image) {
    const size_t pixels = static_cast<size_t>(scene.width) * scene.height;
    // The size is checked first, so the loop below cannot read past the end of the image.
    if (image.size() != pixels * 3) return ::testing::AssertionFailure() << "image of " << image.size() << " bytes";
    for (size_t i = 0; i < pixels; ++i)
        for (int ch = 0; ch < 3; ++ch)
            if (image[i * 3 + ch] != kFlat[ch])
                return ::testing::AssertionFailure() << "pixel (" << i % scene.width << ", " << i / scene.width
                                                     << ") channel " << ch << " is " << int(image[i * 3 + ch]);
    return ::testing::AssertionSuccess();
}

namespace {
// No traced record's direction: those are unit vectors.
constexpr Vec3 kForgotten{-1, -1, -1};
}  // namespace

// The tags make the slots count as untraced, while the directions are the mark that traced reads
// back.
void forget_traces() {
    std::fill(scene.pixel_records.tags.begin(), scene.pixel_records.tags.end(), UNTRACED);
    std::fill(scene.pixel_records.dirs.begin(), scene.pixel_records.dirs.end(), kForgotten);
    start_reach(frame_area(scene));
}

// Exact comparison works because the mark is stored and never computed. The answer means something
// only after forget_traces, since older records also differ from the mark.
bool traced(int x, int y) { return scene.pixel_records.dirs[slot_at(scene, x, y)] != kForgotten; }

QuietProgress::QuietProgress() : saved_(progress_hook) { progress_hook = no_progress; }
// Restores whatever hook was there at construction, so nested instances must end in reverse order.
QuietProgress::~QuietProgress() { progress_hook = saved_; }

// Runs even after a fatal assertion, and before quiet_ is destroyed, so the quiet hook is still in
// place during the reset.
void EngineTest::TearDown() {
    frame_index = 0;
    stop_frame = false;
    reset_scene();
}
