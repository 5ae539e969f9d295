// The front end run for thousands of frames on a seeded random stream of keys, mouse
// events and console commands that load scenes, switch engines, change the frame size
// and other settings: the frame buffers, the window and the frame size always agree,
// resident memory stays flat after the first frames, and Escape ends the loop.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/frame_step.h"
#include "core/scene.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/window.h"
#include "frontend/sdl/window_fixture.h"

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer keeps freed memory back: RSS says nothing
#else
constexpr bool kSanitized = false;
#endif

constexpr int kFrames = 3000;
constexpr int kWarmUpFrames = 300;
constexpr long kAllowedGrowthKb = 2048;

long resident_kb() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Two small scenes of different frame sizes; only point and infinite lights and plain
// shaders, so that thousands of frames stay quick. The console types lower case only.
const char kSceneA[] =
    "obj_start\nobj_type camera\npos 0 2 -8\nlook 0 0 0\nup_vector 0 1 0\nwidth 64\nheight 64\nmax_recurs 1\nobj_end\n"
    "obj_start\nobj_type sphere\npos 0 1 0\nradius 1\ndiffuse 200 60 40\nspecular 90 90 90\nspec_alpha 20\nobj_end\n"
    "obj_start\nobj_type plane\npos 0 0 0\nnormal 0 1 0\ndiffuse 150 150 150\nshader checker\nobj_end\n"
    "obj_start\nobj_type light\npos 3 6 -4\ndiffuse 255 255 255\nspecular 255 255 255\nobj_end\n";
const char kSceneB[] =
    "obj_start\nobj_type camera\npos 1 1 -6\nlook 0 0 0\nup_vector 0 1 0\nwidth 40\nheight 24\nmax_recurs 2\nobj_end\n"
    "obj_start\nobj_type triangle\npos -1 0 0\nup_vector 1 0 0\nnormal 0 1.5 0\ndiffuse 60 200 60\nobj_end\n"
    "obj_start\nobj_type disc\npos 0 -0.5 1\nnormal 0 1 0\nradius 2\nobj_end\n"
    "obj_start\nobj_type cylinder\npos 1.5 0 0\nnormal 0 1 0\nradius 0.3\nobj_end\n"
    "obj_start\nobj_type light_infinite\npos 1 2 -1\ndiffuse 200 200 255\nobj_end\n"
    "obj_start\nobj_type light\npos -3 4 -4\ndiffuse 255 255 255\nobj_end\n";

class Soak : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dir = fs::temp_directory_path() / ("orvex_soak_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "a.orx") << kSceneA;
        std::ofstream(dir / "b.orx") << kSceneB;
    }
    void TearDown() override {
        WindowTest::TearDown();
        fs::remove_all(dir);
    }

    fs::path dir;
};

// A seeded stream of what a user does between two frames.
class RandomUser {
public:
    RandomUser(const fs::path& scenes) : a_(scenes / "a.orx"), b_(scenes / "b.orx") {}

    void act() {
        switch (pick(0, 19)) {
        case 0: case 1: case 2: case 3: case 4: case 5: {
            const SDLKey flight[] = {SDLK_w, SDLK_a, SDLK_s, SDLK_d, SDLK_SPACE, SDLK_c};
            SDLKey k = flight[pick(0, 5)];
            push_key(k, static_cast<uint16_t>(k));
            break;
        }
        case 6: push_button(pick(0, 1), static_cast<uint8_t>(pick(1, 5))); break;
        case 7: case 8: push_motion(static_cast<int16_t>(pick(-40, 40)), static_cast<int16_t>(pick(-40, 40))); break;
        case 9: push_key(SDLK_BACKQUOTE, '`'); break;
        case 10: {
            const SDLKey editing[] = {SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_UP, SDLK_DOWN, SDLK_BACKSPACE};
            push_key(editing[pick(0, 4)]);
            break;
        }
        case 11: case 12: case 13: command(); break;
        case 14: if (pick(0, 9) == 0) push_key(SDLK_p, 'p'); break;
        default: break;  // a frame without input
        }
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string next_command() {
        const std::string n = std::to_string(pick(0, 70));
        switch (pick(0, 13)) {
        case 0: return "load " + a_.string();
        case 1: return "load " + b_.string();
        case 2: return "set_scene width " + n;
        case 3: return "set_scene height " + n;
        case 4: return pick(0, 1) ? "engine normal" : "engine null";
        case 5: {
            const char* engines[] = {"sub_sampler", "deferred", "frameless", "frameless_sub",
                                     "random_sub", "super_sampler", "ss", "raster"};
            return std::string("engine ") + engines[pick(0, 7)];
        }
        case 6: return "set_scene max_recurs " + std::to_string(pick(-1, 3));
        case 7: return "set_scene interpolate " + std::to_string(pick(0, 1));
        case 8: return "set_camera pos {" + n + ",2,-" + std::to_string(pick(1, 12)) + "}";
        case 9: {
            const char* shaders[] = {"general", "phong", "checker", "normal", "objnum", "wave", "nonsense"};
            return std::string("set_all_shaders ") + shaders[pick(0, 6)];
        }
        case 10: return "?";
        case 11: return "set_scene sub_dis " + std::to_string(pick(-3, 70));
        case 12: return "load " + (a_.parent_path() / "missing.orx").string();
        default: {
            // Missing, extra and malformed values.
            const char* bad[] = {"set_scene width", "set_scene height -3", "set_scene width 1e9",
                                 "set_camera pos {1,", "set_scene height 64 64", "engine", "xyzzy 3"};
            return bad[pick(0, 6)];
        }
        }
    }

    // Opens the console, goes back to the fresh input line and clears what keys typed
    // into it, then types and enters a command. SDL's queue holds 128 events.
    void command() {
        if (!console_visible) push_key(SDLK_BACKQUOTE, '`');
        for (int i = 0; i < kHistoryLines; ++i) push_key(SDLK_DOWN);
        for (size_t i = std::min<size_t>(std::strlen(input_history[0]), 60); i > 0; --i) push_key(SDLK_BACKSPACE);
        std::string line = next_command();
        for (char ch : line) push_key(static_cast<SDLKey>(ch), static_cast<uint16_t>(ch));
        push_key(SDLK_RETURN, '\r');
        if (pick(0, 1)) push_key(SDLK_BACKQUOTE, '`');
    }

    std::mt19937 rng_{20240611};
    fs::path a_, b_;
};

// The frame size in use never exceeds what the buffers hold, and the window shows it.
void expect_consistent_frame(int frame) {
    ASSERT_LE(scene.width, scene.buffer_width) << "frame " << frame;
    ASSERT_LE(scene.height, scene.buffer_height) << "frame " << frame;
    ASSERT_EQ(scene.frame_image.size(), static_cast<size_t>(scene.buffer_width) * scene.buffer_height * 3);
    ASSERT_EQ(scene.pixel_records.size(), static_cast<size_t>(scene.buffer_width) * scene.buffer_height);
    ASSERT_NE(video_surface, nullptr);
    ASSERT_EQ(video_surface->w, std::max(scene.width, 1)) << "frame " << frame;
    ASSERT_EQ(video_surface->h, std::max(scene.height, 1)) << "frame " << frame;
}

TEST_F(Soak, ThousandsOfFramesOfRandomInputKeepBuffersAndMemoryInCheckAndEscapeEnds) {
    RandomUser user(dir);
    std::snprintf(scene.name, sizeof scene.name, "%s", (dir / "start.orx").c_str());  // saved frames go there
    long warm_kb = 0;
    int frames = 0;
    while (running) {
        frame_step();
        if (frames < kFrames)
            user.act();
        else
            push_key(SDLK_ESCAPE);  // ends the loop from the console too
        poll_events();
        present_frame(video_surface);
        ++frames;
        expect_consistent_frame(frames);
        if (HasFatalFailure()) return;
        if (frames == kWarmUpFrames) warm_kb = resident_kb();
        ASSERT_LE(frames, kFrames + 1) << "Escape did not end the loop";
    }
    EXPECT_EQ(frames, kFrames + 1);
    if (!kSanitized) {
        long growth = resident_kb() - warm_kb;
        EXPECT_LE(growth, kAllowedGrowthKb) << "resident memory grew by " << growth << " kB after frame "
                                            << kWarmUpFrames;
    }
}

}  // namespace
