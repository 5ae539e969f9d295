#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "engines/normal_engine.h"
#include "engines/render_engine.h"
#include "frontend/commands.h"
#include "geometry/light.h"
#include "geometry/sphere.h"
#include "support/log_capture.h"
#include "support/scene_fixture.h"

namespace {

// The process's age from the kernel's own record: its start in clock ticks since boot.
double process_age_ms() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after the command name
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;  // field 22 is the start time
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec + now.tv_nsec * 1e-9 - std::stod(field) / sysconf(_SC_CLK_TCK)) * 1000;
}

TEST(FrameClock, CountsFromProgramStartNotFromBoot) {
    const int32_t ms = clock_ms_now();
    EXPECT_GE(ms, 0);
    // Two clock ticks of slack for the start time's resolution.
    EXPECT_LE(ms, process_age_ms() + 2000.0 / sysconf(_SC_CLK_TCK));
}

TEST(ReportFps, AveragesTheLastFiveFramesAndPrintsNoInfiniteRate) {
    const struct {
        std::vector<int> frames;  // from a ring of zeros
        const char* line;         // the line after the last frame
    } cases[] = {
        {{10, 10, 10, 10, 12}, "time:10\tfps:100.000\t\n"},
        {{50}, "time:10\tfps:100.000\t\n"},  // the first frames average over zeros
        {{0}, "time:0\tfps:>1000\t\n"},       // below a millisecond: only the bound
        {{0, 4, 0, 0}, "time:0\tfps:>1000\t\n"},
    };
    int saved = debug_level;
    debug_level = 3;
    for (const auto& c : cases) {
        for (int& t : frame_times) t = 0;
        LogCapture capture;
        for (int ms : c.frames) {
            capture.clear();
            report_fps(ms);
        }
        EXPECT_EQ(capture.status(), c.line) << c.frames.size() << " frames";
    }
    debug_level = saved;
}

TEST(FrameStep, FirstLightSweepsAlongY) {
    reset_scene();
    for (float x : {-10.0f, 10.0f}) {
        auto* s = new Sphere();
        s->pos = {x, 0, 0};
        s->radius = 0;
        s->update();
        add_primitive(s);
    }
    PrimitiveBase* light = make_light(kPointLight);
    light->pos = {0, 11.9f, 0};
    add_light(scene, light);
    finish_scene();
    current_engine.reset();  // only the animation is under test

    last_frame_ms = 0;
    frame_step();  // the first step fixes the speed; a zero frame time does not move
    EXPECT_FLOAT_EQ(anim_speed, 0.0024f);
    EXPECT_FLOAT_EQ(light->pos.y, 11.9f);

    last_frame_ms = 100;
    scene.lights[0]->pos.y = 12.5f;  // beyond 1.2 * max x: turns back
    float before = anim_speed;
    frame_step();
    EXPECT_FLOAT_EQ(anim_speed, -before);
    reset_scene();
}

// An engine whose progress hook ends every other frame early, as a camera move does in the
// window, after writing its first pixel.
class StoppedEveryOtherFrame : public RenderEngine {
public:
    void render(Scene& s) override {
        s.frame_image[0] = 10;
        stop_frame = stop_next;
        stop_next = !stop_next;
    }
    bool stop_next = true;
};

// The post chain runs over finished frames only, and a frame after an ended one is
// finished again whatever the engine does with stop_frame.
TEST(FrameStep, AFrameEndedEarlyIsNotFiltered) {
    reset_scene();
    scene.width = scene.height = 2;
    finish_scene();
    current_engine = std::make_unique<StoppedEveryOtherFrame>();
    std::string line = "add_post invert";
    run_command(line.data());
    frame_step();
    EXPECT_TRUE(stop_frame);
    EXPECT_EQ(scene.frame_image[0], 10);  // as the engine left it
    frame_step();
    EXPECT_FALSE(stop_frame);
    EXPECT_EQ(scene.frame_image[0], 245);  // through invert
    reset_scene();
    current_engine = std::make_unique<NormalEngine>();
}

}  // namespace
