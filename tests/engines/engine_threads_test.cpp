// Every engine draws the same bytes whatever the number of threads, given the seed and
// the frame: who takes which pixel, row or tile must change nothing.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_step.h"
#include "core/random.h"
#include "core/scene.h"
#include "core/scene_load.h"
#include "engines/engine_command.h"
#include "engines/engine_fixture.h"
#include "engines/engine_frame.h"
#include "frontend/commands.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace {

using EngineThreads = EngineTest;

void run(const std::string& line) {
    std::string buf = line;
    run_command(buf.data());
}

class ThreadCount {
public:
    explicit ThreadCount(int n) : saved_(omp_get_max_threads()) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(saved_); }

private:
    int saved_;
};

// Two seeded frames from a black picture with every slot untraced: the frameless engines
// draw the second over the first.
std::vector<uint8_t> two_frames(const char* word, int threads) {
    const ThreadCount count(threads);
    std::fill(scene.frame_image.begin(), scene.frame_image.end(), 0);
    mark_untraced(scene);
    seed_rand15(7);
    std::unique_ptr<RenderEngine> engine = make_engine_named(word);
    std::vector<uint8_t> frames;
    for (frame_index = 3; frame_index < 5; ++frame_index) {
        const std::vector<uint8_t> frame = render_with(*engine);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

TEST_F(EngineThreads, EveryEngineDrawsTheSameBytesOnOneTwoThreeAndFifteenThreads) {
    const char* const scenes[] = {"scenes/showcase.orx", "scenes/materials.obj", "scenes/terrain.obj", "test.orx",
                                  "test.obj"};
    const char* const engines[] = {"normal",     "sub_sampler",   "deferred", "frameless",
                                   "frameless_sub", "random_sub", "super_sampler", "raster"};
    LogCapture quiet;
    for (const char* path : scenes) {
        reset_scene();
        ASSERT_TRUE(load_scene((std::string(ORVEX_SOURCE_DIR) + "/" + path).c_str())) << path;
        // Above the size at which frames go to threads, and not a multiple of the grid.
        run("set_scene width 101");
        run("set_scene height 67");
        for (const char* word : engines) {
            const std::vector<uint8_t> one = two_frames(word, 1);
            for (int threads : {2, 3, 15})
                EXPECT_TRUE(two_frames(word, threads) == one) << path << " " << word << " on " << threads << " threads";
        }
    }
}

}  // namespace
