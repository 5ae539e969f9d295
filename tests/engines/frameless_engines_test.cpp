#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/frame_step.h"
#include "core/random.h"
#include "core/scene.h"
#include "engines/engine_fixture.h"
#include "engines/engine_frame.h"
#include "engines/frameless_engines.h"

namespace {

using Frameless = EngineTest;

size_t drawn_pixels() {
    size_t n = 0;
    for (size_t i = 0; i < scene.frame_image.size(); i += 3) n += scene.frame_image[i] != 0;
    return n;
}

TEST_F(Frameless, EachFrameAddsToThePictureAndNothingOutsideTheFrame) {
    // The buffers hold 64 x 64; the frame is 48 x 40 of them.
    make_wall_scene(64, 64, paint_flat);
    scene.width = 48;
    scene.height = 40;
    FramelessEngine engine;
    size_t before = 0;
    for (frame_index = 0; frame_index < 4; ++frame_index) {
        engine.render(scene);
        const size_t now = drawn_pixels();
        EXPECT_GT(now, before) << frame_index;
        before = now;
    }
    EXPECT_LT(before, 48u * 40u);
    EXPECT_TRUE(std::all_of(scene.frame_image.begin() + 48 * 40 * 3, scene.frame_image.end(), [](uint8_t b) { return b == 0; }));
}

// The first frame index from `from` on whose stream for `engine` draws 32767 within the
// first `draws` numbers.
uint32_t frame_with_max_draw(EngineStream engine, int draws, uint32_t from = 0) {
    for (uint32_t f = from;; ++f) {
        frame_index = f;
        seed_engine_stream(engine, 0);
        for (int i = 0; i < draws; ++i)
            if (rand15() == kRandMax) return f;
    }
}

TEST_F(Frameless, DrawsOfTheLargestNumberStayInsideTheBuffers) {
    // Buffers of exactly the frame: a write past the last pixel leaves the allocation,
    // which the sanitized build reports. 512 / 16 cells: cell 32 lies wholly outside.
    for (int side : {64, 67}) {
        make_wall_scene(side, side, paint_flat);
        FramelessSubEngine grid;
        RandomSubEngine random;
        FramelessEngine pixels;
        for (uint32_t from : {0u, 5000u}) {
            frame_index = frame_with_max_draw(EngineStream::kFramelessSub, 40, from);
            grid.render(scene);
            frame_index = frame_with_max_draw(EngineStream::kRandomSub, 40, from);
            random.render(scene);
            frame_index = frame_with_max_draw(EngineStream::kFrameless, 4000, from);
            pixels.render(scene);
        }
        EXPECT_GT(drawn_pixels(), 0u);
    }
}

TEST_F(Frameless, SubSamplingFramesRefineTilesOverThePreviousPicture) {
    make_wall_scene(160, 160, paint_flat);
    FramelessSubEngine grid;
    RandomSubEngine random;
    for (RenderEngine* engine : {static_cast<RenderEngine*>(&grid), static_cast<RenderEngine*>(&random)}) {
        std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
        size_t before = 0;
        for (frame_index = 0; frame_index < 3; ++frame_index) {
            engine->render(scene);
            EXPECT_GT(drawn_pixels(), before);
            before = drawn_pixels();
        }
        EXPECT_LT(before, 160u * 160u);  // 60 tiles of 16 x 16 cannot cover it
    }
}

}  // namespace
