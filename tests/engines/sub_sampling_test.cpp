#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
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
    std::vector<int> grids = {0, -3, 1000};
    for (int grid = 1; grid <= 64; ++grid) grids.push_back(grid);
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
    EXPECT_NE(scene.pixel_records.rest[0].prim, scene.pixel_records.rest[slot_at(scene, 8, 8)].prim);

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
            EXPECT_EQ(tag_at(scene, x, y), UNTRACED);
            EXPECT_EQ(image_at(scene, x, y)[0], 77) << x << ", " << y;
        }
    EXPECT_TRUE(traced(9, 0));
    forget_traces();
    for (auto [x, y] : {std::pair{10, 0}, {0, 4}, {-9, 0}, {-100, -100}}) subsample_tile(x, y, 8);
    deferred_tile(-9, -9, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_FALSE(traced(x, y)) << x << ", " << y;
}

// The tile rules, walked serially over the sub-sampler's own picture: from the grid of
// sub_dis tiles, a tile inside the frame is final at or below sub_level or when its corners
// match, and split into quarters otherwise. Each pixel may then be traced only at a
// corner the rules reach or where no final tile covers it (odd sizes leave such pixels),
// and shows its own trace or, untraced, a final tile's blend of its corners.
class TileRulesReference {
public:
    TileRulesReference(const std::vector<uint8_t>& picture) : picture_(picture) {
        const size_t pixels = static_cast<size_t>(scene.width) * scene.height;
        corner_.assign(pixels, false);
        blends_.assign(pixels, {});
        const int a = std::max(1, scene.sub_dis);
        for (int y = 0; y < scene.height; y += a)
            for (int x = 0; x < scene.width; x += a) walk(x, y, a);
    }

    void expect_frame_follows(const std::vector<uint8_t>& traced_picture) const {
        for (int y = 0; y < scene.height; ++y)
            for (int x = 0; x < scene.width; ++x) {
                const size_t p = static_cast<size_t>(y) * scene.width + x;
                const uint8_t* got = &picture_[3 * p];
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                ASSERT_NE(tag_at(scene, x, y), UNTRACED);
                if (traced(x, y)) {
                    EXPECT_TRUE(corner_[p] || blends_[p].empty());
                    EXPECT_TRUE(std::equal(got, got + 3, &traced_picture[3 * p]));
                    continue;
                }
                EXPECT_FALSE(corner_[p] && blends_[p].empty()) << "a corner nothing fills is traced";
                const bool blended = std::any_of(blends_[p].begin(), blends_[p].end(), [&](const Blend& b) {
                    bool near = b.tag == tag_at(scene, x, y);
                    for (int ch = 0; ch < 3; ++ch) near = near && std::abs(b.colour[ch] - got[ch]) <= 1;
                    return near;
                });
                EXPECT_TRUE(blended);
            }
    }

private:
    struct Blend {
        int colour[3];
        int32_t tag;
    };

    const uint8_t* at(int x, int y) const { return &picture_[3 * (static_cast<size_t>(y) * scene.width + x)]; }

    bool matches(int x, int y, int s) const {
        const int32_t tag = tag_at(scene, x, y);
        for (auto [cx, cy] : {std::pair{x + s, y}, {x, y + s}, {x + s, y + s}})
            if (tag_at(scene, cx, cy) != tag) return false;
        for (int ch = 0; ch < 3; ++ch) {
            const int v[4] = {at(x, y)[ch], at(x + s, y)[ch], at(x, y + s)[ch], at(x + s, y + s)[ch]};
            const float mean = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
            for (int c : v)
                if (c < mean - scene.sub_var || c > mean + scene.sub_var) return false;
        }
        return true;
    }

    void mark_corner(int x, int y) {
        if (x < scene.width && y < scene.height) corner_[static_cast<size_t>(y) * scene.width + x] = true;
    }

    void walk(int x, int y, int s) {
        for (auto [cx, cy] : {std::pair{x, y}, {x + s, y}, {x, y + s}, {x + s, y + s}}) mark_corner(cx, cy);
        if (s < 2) return;
        const bool inside = x + s < scene.width && y + s < scene.height;
        if (inside && (s <= scene.sub_level || matches(x, y, s))) {
            const int32_t tag = tag_at(scene, x + s, y + s);
            for (int i = 0; i <= s; ++i)
                for (int j = 0; j <= s; ++j) {
                    const float u = static_cast<float>(j) / s, v = static_cast<float>(i) / s;
                    Blend b{{}, tag};
                    for (int ch = 0; ch < 3; ++ch)
                        b.colour[ch] = static_cast<int>(at(x, y)[ch] * (1 - u) * (1 - v) + at(x + s, y)[ch] * u * (1 - v) +
                                                        at(x, y + s)[ch] * (1 - u) * v + at(x + s, y + s)[ch] * u * v);
                    blends_[static_cast<size_t>(y + i) * scene.width + x + j].push_back(b);
                }
            return;
        }
        const int h = s / 2;
        for (auto [qx, qy] : {std::pair{x, y}, {x + h, y}, {x, y + h}, {x + h, y + h}})
            if (qx < scene.width && qy < scene.height) walk(qx, qy, h);
    }

    const std::vector<uint8_t>& picture_;
    std::vector<bool> corner_;
    std::vector<std::vector<Blend>> blends_;
};

TEST_F(SubSampling, EveryPixelFollowsTheTileRules) {
    const int sizes[][2] = {{37, 23}, {33, 17}, {16, 16}};
    const struct {
        int sub_dis, sub_var, sub_level;
    } settings[] = {{16, 30, 1}, {16, 0, 1}, {8, 80, 1}, {6, 30, 1}, {5, 30, 1}, {16, 30, 4}, {7, 10, 7}};
    for (const auto& size : sizes) {
        for (const auto& set : settings) {
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " sub_dis " << set.sub_dis << " sub_var "
                                            << set.sub_var << " sub_level " << set.sub_level);
            make_wall_scene(size[0], size[1], paint_by_position, 0.45f);
            scene.sub_dis = set.sub_dis;
            scene.sub_var = set.sub_var;
            scene.sub_level = set.sub_level;
            NormalEngine normal;
            const std::vector<uint8_t> traced_picture = render_with(normal);
            forget_traces();
            SubSampler sub;
            const std::vector<uint8_t> picture = render_with(sub);
            TileRulesReference(picture).expect_frame_follows(traced_picture);
        }
    }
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
    }
}

}  // namespace
