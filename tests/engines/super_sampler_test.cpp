#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/finished_rows.h"
#include "core/frame_step.h"
#include "core/random.h"
#include "core/scene.h"
#include "engines/engine_fixture.h"
#include "engines/engine_frame.h"
#include "engines/normal_engine.h"
#include "engines/super_sampler.h"
#include "shading/trace.h"

namespace {

using SuperSampling = EngineTest;

// Rows of frame_image that the filter has written (the frame starts at 0, the wall is not).
std::vector<int> written_rows() {
    std::vector<int> rows;
    for (int y = 0; y < scene.height; ++y)
        if (image_at(scene, 0, y)[1] != 0) rows.push_back(y);
    return rows;
}

// Rows marked finished for the window.
std::vector<int> marked_rows() {
    std::vector<int> rows;
    for (int y = 0; y < scene.height; ++y)
        if (row_finished(y)) rows.push_back(y);
    return rows;
}

std::vector<std::vector<int>> rows_at_hook;
std::vector<std::vector<int>> marked_at_hook;
bool stop_at_first_hook = false;

int record_hook(Scene&) {
    rows_at_hook.push_back(written_rows());
    marked_at_hook.push_back(marked_rows());
    if (stop_at_first_hook) stop_frame = true;
    return 1;
}

TEST_F(SuperSampling, TheHookFollowsEveryTenthRowAndCanEndTheFrame) {
    // A frame 5 wide is sampled on one thread; one 200 wide on all, which go on while
    // the hook runs, so rows beyond the tenth may be done too.
    const struct {
        int width;
        bool stop;
    } cases[] = {{5, false}, {5, true}, {200, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << (c.stop ? " stopping" : ""));
        make_wall_scene(c.width, 35, paint_flat);
        rows_at_hook.clear();
        marked_at_hook.clear();
        stop_at_first_hook = c.stop;
        progress_hook = record_hook;
        SuperSampler engine;
        engine.render(scene);
        // Called after rows 10, 20 and 30, each time with the rows up to it filtered and
        // marked finished; on one thread, none below it.
        const bool one_thread = c.width == 5;
        ASSERT_EQ(rows_at_hook.size(), c.stop ? 1u : 3u);
        for (size_t k = 0; k < rows_at_hook.size(); ++k) {
            const int hook_row = 10 * static_cast<int>(k + 1);
            const std::vector<int>& rows = rows_at_hook[k];
            const std::vector<int>& marked = marked_at_hook[k];
            // Sorted rows: the entry at hook_row is hook_row when rows 0 .. hook_row are all in.
            ASSERT_GE(rows.size(), hook_row + 1u) << k;
            ASSERT_GE(marked.size(), hook_row + 1u) << k;
            EXPECT_EQ(rows[hook_row], hook_row) << k;
            EXPECT_EQ(marked[hook_row], hook_row) << k;
            if (one_thread) {
                EXPECT_EQ(rows.size(), hook_row + 1u) << k;
                EXPECT_EQ(marked, rows) << k;
            }
        }
        if (c.stop) EXPECT_EQ(written_rows().back(), 10);
        else EXPECT_EQ(written_rows().size(), 35u);
    }
}

TEST_F(SuperSampling, EachSlotKeepsItsCentreSampleAndRepeatsPerSeed) {
    make_wall_scene(12, 4, paint_by_position);
    frame_index = 3;
    SuperSampler engine;
    std::vector<uint8_t> first = render_with(engine);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x) {
            // The centre sample lies within 0.19 of the pixel's position on each axis.
            const size_t slot = slot_at(scene, x, y);
            ASSERT_NE(scene.pixel_records.rest[slot].prim, nullptr);
            const Vec3 pixel = normalized(primary_direction(*scene.camera, x, y));
            const float reach = dot(normalized(primary_direction(*scene.camera, x + 0.19f, y + 0.19f)), pixel);
            EXPECT_GE(dot(scene.pixel_records.dirs[slot], pixel), reach) << x << ", " << y;
        }
    EXPECT_EQ(render_with(engine), first);
    frame_index = 4;
    EXPECT_NE(render_with(engine), first);  // the jitter follows the frame
}

int draws = 0;

// Colours by the exact hit point, and on every other third of a pixel draws from the
// random stream, which moves the positions of the pixel's later samples.
void paint_and_draw(ShadeRecord& rec, Color& out) {
    if (static_cast<int>(rec.screen.x * 3) % 2 == 0) {
        rand15();
        ++draws;
    }
    out = {rec.hit_point.x * 1000 + 5000, rec.hit_point.y * 1000 + 5000, 7};
}

// The samples' rays are traced ahead together from positions drawn ahead; a sample whose
// position a shader's draw has moved must still show what its own position shows.
TEST_F(SuperSampling, EachSampleShowsItsOwnPositionWhenShadersDrawFromTheStream) {
    make_wall_scene(8, 3, paint_and_draw);
    draws = 0;
    int samples_seen = 0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) {
            PixelSamples samples;
            sample_pixel(samples, c, r, static_cast<uint32_t>(100 + 8 * r + c));
            for (const Sample& smp : samples.s) {
                ShadeRecord rec;
                Color expected;
                trace_sample(smp.x, smp.y, rec, expected);
                EXPECT_EQ(smp.colour.r, expected.r) << c << ", " << r;
                EXPECT_EQ(smp.colour.g, expected.g) << c << ", " << r;
                ++samples_seen;
            }
        }
    }
    // Some samples drew (twice each: in the pixel and in the check), not all.
    EXPECT_GT(draws, samples_seen / 4);
    EXPECT_LT(draws, 2 * samples_seen - samples_seen / 4);
}

TEST_F(SuperSampling, EveryPixelIsFilteredFromTheSamplesAroundIt) {
    // The colour ramps by about 25 levels a pixel along x: the mean of the samples around
    // a pixel is close to the colour at its position, edges included, while a single raw
    // sample can lie up to half a pixel (12 levels) away.
    make_wall_scene(6, 3, paint_by_position);
    NormalEngine normal;
    std::vector<uint8_t> centre = render_with(normal);
    SuperSampler engine;
    std::vector<uint8_t> image = render_with(engine);
    for (size_t i = 0; i < image.size(); i += 3) EXPECT_NEAR(image[i], centre[i], 5) << i / 3;
}

}  // namespace
