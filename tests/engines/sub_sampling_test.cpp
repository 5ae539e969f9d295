#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "core/scene.h"
#include "engines/deferred_engine.h"
#include "engines/engine_fixture.h"
#include "engines/engine_frame.h"
#include "engines/normal_engine.h"
#include "engines/sub_sampler.h"
#include "engines/super_sampler.h"
#include "shading/background_shaders.h"

namespace {

using SubSampling = EngineTest;

// Frame sizes and grid sizes around every edge of the grid: tiles past the frame, tiles
// larger than the frame, odd tiles whose halves leave slots unfilled, and sub_dis below 1.
TEST_F(SubSampling, AFlatWallGivesItsColourInEveryPixel) {
    const int sizes[][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 7}, {7, 1}, {37, 23}, {33, 33}};
    const int grids[] = {16, 5, 3, 1, 0, -3, 1000};
    for (int engine_kind = 0; engine_kind < 3; ++engine_kind) {
        for (const auto& size : sizes) {
            for (int grid : grids) {
                make_wall_scene(size[0], size[1], paint_flat);
                scene.sub_dis = grid;
                std::unique_ptr<RenderEngine> engine;
                if (engine_kind == 0) engine = std::make_unique<SubSampler>();
                if (engine_kind == 1) engine = std::make_unique<DeferredEngine>();
                if (engine_kind == 2) engine = std::make_unique<SuperSampler>();
                // Twice: the second frame starts from the first frame's records.
                render_with(*engine);
                EXPECT_TRUE(all_flat(render_with(*engine)))
                    << "engine " << engine_kind << " frame " << size[0] << "x" << size[1] << " sub_dis " << grid;
            }
        }
    }
}

TEST_F(SubSampling, WithoutInterpolationOnlyTheGridCornersAndTheFarEdgesAreTraced) {
    // 33 x 33 with tiles of 8: tiles start at 0 .. 32; those at 32 reach past the frame and
    // split down to single pixels along column and row 32.
    make_wall_scene(33, 33, paint_flat);
    scene.sub_dis = 8;
    interpolate = 0;
    SubSampler engine;
    std::vector<uint8_t> image = render_with(engine);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x) {
            const bool expect = (x % 8 == 0 && y % 8 == 0) || x == 32 || y == 32;
            EXPECT_EQ(image[(y * 33 + x) * 3] != 0, expect) << x << ", " << y;
        }
}

// Pixels of the tile at (0, 0) that trace_pixel reached.
std::vector<bool> traced_in_tile(int s) {
    forget_traces();
    subsample_tile(0, 0, s);
    std::vector<bool> hit;
    for (int y = 0; y <= s; ++y)
        for (int x = 0; x <= s; ++x) hit.push_back(traced(x, y));
    return hit;
}

int count(const std::vector<bool>& v) {
    int n = 0;
    for (bool b : v) n += b;
    return n;
}

TEST_F(SubSampling, TilesSplitWhereTheirCornersDisagree) {
    make_wall_scene(9, 9, paint_flat);
    EXPECT_EQ(count(traced_in_tile(8)), 4);  // corners agree: interpolated
    scene.sub_level = 8;
    EXPECT_EQ(count(traced_in_tile(8)), 4);

    // The same colour, but the top-left corner shows another primitive.
    make_wall_scene(9, 9, paint_flat, 0.05f);
    EXPECT_GT(count(traced_in_tile(8)), 4);
    EXPECT_NE(record_at(scene, 0, 0).prim, record_at(scene, 8, 8).prim);

    // A colour per pixel: sub_var 0 splits down to single pixels, a wide sub_var does not.
    make_wall_scene(9, 9, paint_by_position);
    scene.sub_var = 0;
    EXPECT_EQ(count(traced_in_tile(8)), 81);
    scene.sub_var = INT_MAX;
    EXPECT_EQ(count(traced_in_tile(8)), 4);
}

TEST_F(SubSampling, ATileOfSixSplitsIntoThreesAndThenOnes) {
    make_wall_scene(7, 7, paint_by_position);
    scene.sub_var = 0;
    std::vector<bool> hit = traced_in_tile(6);
    // Threes split into ones (3 / 2 is 1): their far column and row are traced at the
    // threes' corners only. Halves of 2 would have reached every pixel.
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= 6; ++x) {
            const bool gap = (x == 6 && y % 3 != 0) || (y == 6 && x % 3 != 0);
            EXPECT_EQ(hit[y * 7 + x], !gap) << x << ", " << y;
        }
}

TEST_F(SubSampling, TilesPastTheFrameTouchNothingOutsideIt) {
    // A tile hanging over the right edge of row 0 must not spill into row 1, which shares
    // the buffer; one wholly outside returns at once.
    make_wall_scene(10, 4, paint_flat);
    forget_traces();
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 77);
    subsample_tile(6, 0, 8);
    for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_FALSE(traced(x, y)) << x << ", " << y;
            EXPECT_EQ(record_at(scene, x, y).tag, UNTRACED);
            EXPECT_EQ(image_at(scene, x, y)[0], 77) << x << ", " << y;
        }
    EXPECT_TRUE(traced(9, 0));
    forget_traces();
    for (auto [x, y] : {std::pair{10, 0}, {0, 4}, {-9, 0}, {-100, -100}}) subsample_tile(x, y, 8);
    deferred_tile(-9, -9, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_FALSE(traced(x, y)) << x << ", " << y;
}

TEST_F(SubSampling, GridOfOneGivesTheNormalFrame) {
    make_wall_scene(21, 13, paint_by_position, 0.3f);
    scene.sub_dis = 1;
    NormalEngine normal;
    std::vector<uint8_t> expected = render_with(normal);
    SubSampler sub;
    EXPECT_EQ(render_with(sub), expected);
    DeferredEngine deferred;
    EXPECT_EQ(render_with(deferred), expected);
}

TEST_F(SubSampling, DeferredShadesEveryPixelFromItsOwnScreenPosition) {
    // The gradiant background reads the record's screen position: interpolated slots carry
    // their column and row, so the ramp is the normal engine's.
    for (int grid : {16, 5, 7}) {
        make_empty_scene(40, 30, gradiant);
        scene.sub_dis = grid;
        NormalEngine normal;
        std::vector<uint8_t> expected = render_with(normal);
        DeferredEngine deferred;
        EXPECT_EQ(render_with(deferred), expected) << grid;
        EXPECT_EQ(record_at(scene, 39, 29).screen.x, 39);
    }
}

}  // namespace
