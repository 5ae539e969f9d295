/*
 * Ties each engine word to the class it creates, then drives the engines through awkward frame
 * sizes and settings. Both tests pick engines through select, which uses the real command and so
 * replaces the global current_engine. The second test compares no pictures: it passes when every
 * render returns and every word is accepted.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <typeinfo>

#include "core/frame_step.h"
#include "core/scene.h"
#include "engines/deferred_engine.h"
#include "engines/engine_command.h"
#include "engines/engine_fixture.h"
#include "engines/frameless_engines.h"
#include "engines/normal_engine.h"
#include "engines/raster_engine.h"
#include "engines/sub_sampler.h"
#include "engines/super_sampler.h"
#include "support/scene_fixture.h"

namespace {

const char* const kWords[] = {"normal", "sub_sampler", "deferred", "frameless", "frameless_sub",
                              "random_sub", "super_sampler", "ss", "raster", "null"};

// A failed assertion returns only from this helper; the calling test is marked failed but carries
// on with the engine it has.
void select(const char* word) {
    std::string line = word;
    ASSERT_STREQ(engine_command(line.data()), word);
}

TEST(EngineTable, EveryWordSelectsItsEngine) {
    // Holding references is sound because type_info objects last until the program ends.
    const struct {
        const char* word;
        const std::type_info& type;
    } table[] = {{"normal", typeid(NormalEngine)},
                 {"sub_sampler", typeid(SubSampler)},
                 {"deferred", typeid(DeferredEngine)},
                 {"frameless", typeid(FramelessEngine)},
                 {"frameless_sub", typeid(FramelessSubEngine)},
                 {"random_sub", typeid(RandomSubEngine)},
                 {"super_sampler", typeid(SuperSampler)},
                 {"ss", typeid(SuperSampler)},
                 {"raster", typeid(RasterEngine)},
                 {"null", typeid(RenderEngine)},
                 {"SS", typeid(SuperSampler)},  // words in any letter case
                 {"Normal", typeid(NormalEngine)}};
    for (const auto& entry : table) {
        select(entry.word);
        // typeid on a reference to a polymorphic object gives its dynamic type. The match is
        // exact, so a class derived from the expected one would fail, and null must be the plain
        // RenderEngine.
        RenderEngine& engine = *current_engine;
        EXPECT_TRUE(typeid(engine) == entry.type) << entry.word;
    }
    // The loop replaces the current engine many times; tests that follow in this process start
    // from a normal one.
    current_engine = std::make_unique<NormalEngine>();
}

using EngineBadInput = EngineTest;

// Tiny frames, settings at their extremes and frame sizes that change between frames:
// every engine finishes its frames, and the sanitized build sees no access outside a buffer.
TEST_F(EngineBadInput, AnyFrameAndAnySettingsRenderSafely) {
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {13, 12}};
    const struct {
        int sub_dis, sub_var, sub_level;
    } settings[] = {{16, 30, 1}, {0, 30, 1}, {-5, 30, 1}, {INT_MAX, INT_MAX, INT_MAX}, {7, INT_MIN, INT_MIN}, {2, 0, 2}};
    for (const char* word : kWords) {
        select(word);
        for (const auto& size : sizes) {
            for (const auto& set : settings) {
                // This call begins by resetting the scene, so the settings are written after it.
                make_wall_scene(size[0], size[1], paint_by_position, 0.2f);
                select(word);
                scene.sub_dis = set.sub_dis;
                scene.sub_var = set.sub_var;
                scene.sub_level = set.sub_level;
                // The lowest bit switches interpolation: INT_MAX is odd and turns it on, while 30,
                // INT_MIN and 0 turn it off. The last row therefore leaves it off.
                interpolate = set.sub_var & 1;
                // The second frame makes progressive engines work over the state left by the
                // first.
                for (frame_index = 0; frame_index < 2; ++frame_index) current_engine->render(scene);
            }
        }
        // The size changes under a progressive engine: new buffers, then a frame size that
        // the buffers do not hold (wider, taller) or that is empty.
        make_wall_scene(20, 10, paint_by_position);
        // From here to the end of the word's turn one engine object meets every size, so anything
        // it keeps from an earlier frame is put to the test.
        select(word);
        current_engine->render(scene);
        scene.width = 9;
        scene.height = 25;
        // Buffers are fitted to 9 x 25, or 225 pixels. The sizes below skip this call on purpose:
        // 30 x 25 needs 750 pixels and 9 x 60 needs 540, while the last two frames have none.
        finish_scene();
        current_engine->render(scene);
        for (auto [w, h] : {std::pair{30, 25}, {9, 60}, {0, 25}, {9, 0}}) {
            scene.width = w;
            scene.height = h;
            current_engine->render(scene);
        }
    }
}

}  // namespace
