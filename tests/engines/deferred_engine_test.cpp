// The deferred engine shades every pixel once, from its own record: with every pixel
// traced it gives the normal engine's picture, and between corners only geometry is guessed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/camera.h"
#include "core/frame_step.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/deferred_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_frame.h"
#include "engines/normal_engine.h"
#include "frontend/commands.h"
#include "geometry/sphere.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace {

using Deferred = EngineTest;

void run(const std::string& line) {
    std::string buf = line;
    run_command(buf.data());
}

// Counts the shadings it is given in the record, as the checker floor counts its depth:
// a record shaded twice shows another colour.
void paint_by_depth(ShadeRecord& rec, Color& out) {
    ++rec.depth;
    out = {rec.depth * 60.0f, 100, 100};
}

TEST_F(Deferred, ARecordIsShadedOnceWhateverTheGrid) {
    for (int grid : {16, 5, 1}) {
        make_wall_scene(37, 23, paint_by_depth, 0.4f);
        scene.sub_dis = grid;
        NormalEngine normal;
        const std::vector<uint8_t> expected = render_with(normal);
        DeferredEngine deferred;
        EXPECT_EQ(render_with(deferred), expected) << "sub_dis " << grid;
    }
}

// Every shipped scene at a small size, every pixel traced (sub_dis 1): the deferred
// picture is the normal one on every pixel whose shading draws no random number. A pixel
// that changes with the random streams, in either engine, draws them; the scenes without
// glossy surfaces or area lights have no such pixel.
TEST_F(Deferred, GridOfOneGivesTheNormalPictureOnEveryShippedScene) {
    const struct {
        const char* path;
        bool random;  // glossy surfaces or area lights
    } scenes[] = {
        {"scenes/showcase.orx", true}, {"scenes/materials.obj", true}, {"scenes/terrain.obj", false},
        {"test.orx", false},           {"test.obj", false},
    };
    constexpr uint32_t kStreams = 6;  // frame indices, each with other streams
    LogCapture quiet;
    seed_rand15(1);
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.path);
        reset_scene();
        ASSERT_TRUE(load_scene((std::string(ORVEX_SOURCE_DIR) + "/" + s.path).c_str()));
        run("set_scene width 96");
        run("set_scene height 72");
        scene.sub_dis = 1;
        NormalEngine normal;
        DeferredEngine deferred;
        std::vector<std::vector<uint8_t>> normal_frames, deferred_frames;
        for (frame_index = 0; frame_index < kStreams; ++frame_index) {
            normal_frames.push_back(render_with(normal));
            deferred_frames.push_back(render_with(deferred));
        }
        size_t random_pixels = 0, differing = 0;
        for (size_t i = 0; i < scene.frame_image.size(); i += 3) {
            const auto same = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
                return a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2];
            };
            bool drawn = false;
            for (uint32_t k = 1; k < kStreams; ++k)
                drawn = drawn || !same(normal_frames[0], normal_frames[k]) || !same(deferred_frames[0], deferred_frames[k]);
            random_pixels += drawn;
            if (!drawn) differing += !same(deferred_frames[0], normal_frames[0]);
        }
        EXPECT_EQ(differing, 0u);
        if (!s.random) {
            EXPECT_EQ(random_pixels, 0u);
        }
        EXPECT_LT(random_pixels, scene.frame_image.size() / 3 / 2);
    }
}

// Object 0, a ball, before a sky of its very colour: the sky's tag is not object 0's, so no
// tile is filled across the ball's edge, and every pixel's record names what its own ray
// meets (the ball's outline is convex: a tile with its four corners on it lies on it).
TEST_F(Deferred, TheSkyAndObjectZeroAreToldApart) {
    reset_scene();
    scene.width = 40;
    scene.height = 30;
    scene.camera->pos = {0, 0, -10};
    scene.camera->lookat = {0, 0, 0};
    scene.camera->up = {0, 1, 0};
    auto* ball = new Sphere();
    ball->radius = 3;
    ball->shader = paint_flat;
    ball->update();
    add_primitive(ball);
    scene.background->shader = paint_flat;
    finish_scene();
    ASSERT_EQ(ball->objnum, 0);
    NormalEngine normal;
    render_with(normal);
    std::vector<const PrimitiveBase*> seen;
    for (const PixelRest& rec : scene.pixel_records.rest) seen.push_back(rec.prim);
    DeferredEngine deferred;
    render_with(deferred);
    int wrong = 0;
    for (size_t i = 0; i < seen.size(); ++i) wrong += scene.pixel_records.rest[i].prim != seen[i];
    EXPECT_EQ(wrong, 0);
}

// A split tile (its top-left corner sees a ball, the others the wall) logs its exit once
// its fourth quarter is done.
TEST_F(Deferred, ASplitTileLogsItsExitAfterAllFourQuarters) {
    make_wall_scene(3, 3, paint_flat, 0.05f);
    forget_traces();
    debug_level = 1;  // every message straight to standard output
    testing::internal::CaptureStdout();
    deferred_tile(0, 0, 2);
    const std::string log = testing::internal::GetCapturedStdout();
    debug_level = 3;
    const size_t last_quarter = log.find("Entering sub sampler: 1, 1, 1\n");
    const size_t exit = log.find("Exiting sub sampler\n");
    ASSERT_NE(last_quarter, std::string::npos) << log;
    EXPECT_GT(exit, last_quarter) << log;
    EXPECT_EQ(log.find("Exiting sub sampler\n", exit + 1), std::string::npos) << log;
}

}  // namespace
