#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/finished_rows.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "engines/normal_engine.h"
#include "geometry/light.h"
#include "geometry/plane.h"
#include "geometry/sphere.h"
#include "shading/shader_registry.h"
#include "core/random.h"
#include "core/ray.h"
#include "shading/trace.h"
#include "support/scene_fixture.h"

namespace {

// Spheres over a plane with a sphere light: soft shadows draw random numbers per pixel.
void build_scene(int width, int height) {
    reset_scene();
    scene.width = width;
    scene.height = height;
    for (int i = 0; i < 5; ++i) {
        auto* s = new Sphere();
        s->pos = {i * 2.5f - 5, 1, 0};
        s->radius = 1;
        s->diffuse = s->ambient = s->specular = {200, 120, 60};
        s->spec_alpha = 20;
        s->reflect = 0.5f;
        s->shader = shader_lookup("general");
        s->update();
        add_primitive(s);
    }
    auto* floor = new Plane();
    floor->normal = {0, 1, 0};
    floor->diffuse = floor->ambient = {150, 150, 150};
    floor->shader = shader_lookup("general");
    add_primitive(floor);
    PrimitiveBase* light = make_light(kSphereLight);
    light->pos = {0, 8, -6};
    light->radius = 1.5f;
    light->ambient = {40, 40, 40};
    light->diffuse = light->specular = {255, 255, 255};
    add_light(scene, light);
    scene.camera->pos = {0, 4, -12};
    scene.camera->lookat = {0, 1, 0};
    scene.camera->up = {0, 1, 0};
    finish_scene();
}

// Rows go out in pairs: an odd height leaves the last row alone.
TEST(NormalEngine, MatchesASerialTraceOfEveryPixel) {
    for (const int height : {48, 47}) {
        SCOPED_TRACE(height);
        build_scene(64, height);
        frame_index = 7;
        NormalEngine().render(scene);
        std::vector<uint8_t> parallel = scene.frame_image;
        const PixelRecords records = scene.pixel_records;

        std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
        for (int y = 0; y < scene.height; ++y) {
            seed_rand15_stream(7, y);
            for (int x = 0; x < scene.width; ++x) trace_pixel(x, y);
        }
        EXPECT_EQ(parallel, scene.frame_image);
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_EQ(records.rest[i].prim, scene.pixel_records.rest[i].prim) << i;
            ASSERT_EQ(records.tags[i], scene.pixel_records.tags[i]) << i;
        }
        // Not a trivial frame: spheres, floor and background all show.
        int distinct = 0;
        for (size_t i = 3; i < parallel.size(); i += 3) distinct += parallel[i] != parallel[i - 3];
        EXPECT_GT(distinct, 50);
    }
    reset_scene();
}

// The hook runs between the calling thread's rows of a frame that lasts (soft shadows over
// 640 x 480 take far longer than the hook's 30 ms): one that does nothing changes no byte,
// and one that sets stop_frame leaves whole rows untraced.
int hook_calls = 0;
int count_calls(Scene&) { return ++hook_calls; }
int stop_at_once(Scene&) {
    stop_frame = true;
    return ++hook_calls;
}

TEST(NormalEngine, TheProgressHookChangesNothingTracedAndCanEndTheFrame) {
    build_scene(640, 480);
    const ProgressHook saved = progress_hook;
    progress_hook = nullptr;
    NormalEngine().render(scene);
    const std::vector<uint8_t> unhooked = scene.frame_image;

    hook_calls = 0;
    progress_hook = count_calls;
    NormalEngine().render(scene);
    EXPECT_GT(hook_calls, 0);
    EXPECT_EQ(scene.frame_image, unhooked);
    EXPECT_FALSE(stop_frame);

    const uint8_t kMark = 0xA5;
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), kMark);
    hook_calls = 0;
    progress_hook = stop_at_once;
    NormalEngine().render(scene);
    progress_hook = saved;
    EXPECT_EQ(hook_calls, 1);
    const size_t row = 3 * static_cast<size_t>(scene.width);
    int untraced = 0;
    for (int y = 0; y < scene.height; ++y) {
        auto first = scene.frame_image.begin() + y * row;
        bool marked = std::all_of(first, first + row, [&](uint8_t b) { return b == kMark; });
        untraced += marked;
        // A row is traced whole or not at all.
        if (!marked) {
            EXPECT_TRUE(std::equal(first, first + row, unhooked.begin() + y * row)) << "row " << y;
        }
    }
    EXPECT_GT(untraced, 0);
    stop_frame = false;
    reset_scene();
}

// The window's hook shows a row once it is marked finished: at every call each marked row
// holds its final bytes (no mark is left from the frame before), and the end of a frame
// has every row marked.
const std::vector<uint8_t>* final_image = nullptr;
int marked_rows_seen = 0;
int unfinished_marked_rows = 0;
int check_marked_rows(Scene& s) {
    const size_t row = 3 * static_cast<size_t>(s.width);
    for (int y = 0; y < s.height; ++y) {
        if (!row_finished(y)) continue;
        ++marked_rows_seen;
        const auto first = s.frame_image.begin() + y * row;
        unfinished_marked_rows += !std::equal(first, first + row, final_image->begin() + y * row);
    }
    return ++hook_calls;
}

TEST(NormalEngine, RowsAreMarkedFinishedOnlyOnceTraced) {
    build_scene(640, 480);
    const ProgressHook saved = progress_hook;
    progress_hook = nullptr;
    NormalEngine().render(scene);
    const std::vector<uint8_t> unhooked = scene.frame_image;
    int unmarked = 0;
    for (int y = 0; y < scene.height; ++y) unmarked += !row_finished(y);
    EXPECT_EQ(unmarked, 0);
    EXPECT_FALSE(row_finished(scene.height));

    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0xA5);  // no traced row looks so
    final_image = &unhooked;
    hook_calls = marked_rows_seen = unfinished_marked_rows = 0;
    progress_hook = check_marked_rows;
    NormalEngine().render(scene);
    progress_hook = saved;
    EXPECT_GT(hook_calls, 0);
    EXPECT_GT(marked_rows_seen, 0);  // the calling thread marks its row before the hook
    EXPECT_EQ(unfinished_marked_rows, 0);
    reset_scene();
}

TEST(NormalEngine, DegenerateFrameSizes) {
    build_scene(1, 5);
    NormalEngine().render(scene);
    for (int y = 0; y < 5; ++y) {  // every row traced at its own position
        Ray primary;
        prepare_ray(primary, primary_direction(*scene.camera, 0, static_cast<float>(y)));
        EXPECT_EQ(scene.pixel_records.dirs[y], primary.dir) << y;
    }
    const std::vector<Vec3> dirs = scene.pixel_records.dirs;
    const std::vector<uint8_t> image = scene.frame_image;
    scene.height = 0;  // nothing traced, nothing touched
    NormalEngine().render(scene);
    EXPECT_EQ(scene.pixel_records.dirs, dirs);
    EXPECT_EQ(scene.frame_image, image);
    reset_scene();
}

}  // namespace
