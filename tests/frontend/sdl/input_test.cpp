// Keys and mouse: flight by a tenth of the scene diagonal, wheel zoom, orbit while the
// left button is held, saving, and floods of events.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/frame_step.h"
#include "core/scene.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/window.h"
#include "frontend/sdl/window_fixture.h"

namespace {

using InputTest = WindowTest;

// With the fixture's diagonal of 20 this is 2 units, so one press of w takes the camera from z =
// -10 to z = -8.
constexpr float kStep = kSceneDiagonal * 0.1f;

void expect_near(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(InputTest, FlightKeysMoveTheCameraByATenthOfTheDiagonal) {
    // Camera at (0, 0, -10) looking along +z with up +y, so horz is +x.
    struct Case {
        SDLKey key;
        Vec3 move;
    };
    const Case cases[] = {
        {SDLK_w, {0, 0, kStep}}, {SDLK_s, {0, 0, -kStep}}, {SDLK_a, {kStep, 0, 0}},
        {SDLK_d, {-kStep, 0, 0}}, {SDLK_SPACE, {0, kStep, 0}}, {SDLK_c, {0, -kStep, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from a rebuilt scene; otherwise the moves would add up and the expected
        // positions, all relative to (0, 0, -10), would be wrong.
        open_scene(64, 48);
        push_key(c.key, c.key);
        poll_events();
        // A failure inside expect_near reports the helper's own lines, so the trace adds which key
        // was being tried.
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        expect_near(scene.camera->pos, Vec3{0, 0, -10} + c.move);
        expect_near(scene.camera->lookat, scene.camera->pos + Vec3{0, 0, 1});  // same view direction
        expect_near(scene.camera->lookV, {0, 0, 1});
    }
}

// Home frames the scene as the fit command does: the camera looks at the centre of the
// scene's sphere (the fixture's, at the origin), up +y, from where it fills the view.
TEST_F(InputTest, HomeFramesTheScene) {
    scene.camera->pos = {3, 40, -50};
    camera_follow(*scene.camera);
    push_key(SDLK_HOME);
    poll_events();
    expect_near(scene.camera->lookat, {0, 0, 0});
    expect_near(scene.camera->up, {0, 1, 0});
    // The sphere's radius is half the diagonal, 10, and the shorter side's half angle is
    // atan(48/64), whose sine is 0.6, so the distance is 10 / 0.6, about 16.67.
    EXPECT_NEAR(std::sqrt(dist2(scene.camera->pos, {})), kSceneDiagonal / 2 / std::sin(std::atan(48.0f / 64)), 1e-3f);
}

TEST_F(InputTest, AHeldKeyRepeatingKeepsMoving) {
    for (int i = 0; i < 25; ++i) push_key(SDLK_w, 'w');
    poll_events();
    // All 25 queued presses count in a single poll: -10 + 25 * 2 puts the camera at z = 40, well
    // past the point it first looked at.
    expect_near(scene.camera->pos, {0, 0, -10 + 25 * kStep});
}

TEST_F(InputTest, TheWheelScalesTheDistanceToTheLookAtPoint) {
    // Only the press may zoom. Three presses shorten the distance from 10 to 7.29; if releases
    // counted as well it would be about 5.31.
    for (int i = 0; i < 3; ++i) {
        push_button(true, 4);
        push_button(false, 4);
    }
    poll_events();
    expect_near(scene.camera->pos, {0, 0, -10 * 0.9f * 0.9f * 0.9f});
    push_button(true, 5);
    poll_events();
    expect_near(scene.camera->pos, {0, 0, -10 * 0.729f * 1.1f});
    expect_near(scene.camera->lookat, {0, 0, 0});
}

TEST_F(InputTest, DraggingWithTheLeftButtonOrbitsAndWithTheRightDoesNot) {
    Camera start = *scene.camera;
    // The expected position comes from calling the orbit directly with the same offsets; the
    // camera is then put back so that the events start from the same place.
    camera_orbit(10, -4);
    Vec3 orbited = scene.camera->pos;
    *scene.camera = start;

    push_button(true, 3);
    push_motion(10, -4);
    poll_events();
    EXPECT_EQ(scene.camera->pos, start.pos);

    push_button(false, 3);
    push_button(true, 1);
    push_motion(10, -4);
    // The mouse line is looked for at level 2, and the fixture's level 3 is restored before the
    // checks.
    debug_level = 2;
    testing::internal::CaptureStdout();
    poll_events();
    std::string out = testing::internal::GetCapturedStdout();
    debug_level = 3;
    expect_near(scene.camera->pos, orbited);
    EXPECT_NE(out.find("mouse pos: 20,30\n mouse rel: 10,-4\n"), std::string::npos) << out;

    push_button(false, 1);
    // The same motion again would orbit further if the release had not ended the drag.
    push_motion(10, -4);
    poll_events();
    expect_near(scene.camera->pos, orbited);
    EXPECT_FALSE(mouse_look);
}

TEST_F(InputTest, PSavesTheFrameNamedAfterTheSceneAndTheFrameTime) {
    std::string base = testing::TempDir() + "orvex_input_save.orx";
    std::snprintf(scene.name, sizeof scene.name, "%s", base.c_str());
    last_frame_ms = 7;
    std::string bmp = base + "_7s.bmp";
    // A file left by an earlier run would let the stat below succeed without any save.
    std::remove(bmp.c_str());
    push_key(SDLK_p, 'p');
    poll_events();
    struct stat st;
    ASSERT_EQ(stat(bmp.c_str(), &st), 0) << bmp;
    // A 54-byte header, then 48 rows of 192 bytes. As 192 is a multiple of 4 the rows need no BMP
    // padding, which gives 9270 bytes.
    EXPECT_EQ(st.st_size, 54 + 64 * 3 * 48);
    std::remove(bmp.c_str());
}

// Thousands of random events between two frames, as the queue allows them in.
TEST_F(InputTest, EventFloodsLeaveEveryBufferInBounds) {
    std::snprintf(scene.name, sizeof scene.name, "%sorvex_flood.orx", testing::TempDir().c_str());
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const SDLKey editing[] = {SDLK_BACKSPACE, SDLK_UP, SDLK_DOWN, SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_BACKQUOTE, SDLK_w};
    for (int round = 0; round < 60; ++round) {
        // The queue is emptied after every 100 events, which keeps a round below the 128 that
        // SDL's queue holds.
        for (int i = 0; i < 100; ++i) {
            switch (pick(0, 4)) {
            case 0: push_key(editing[pick(0, 6)], static_cast<uint16_t>(pick(0, 0xFFFF))); break;
            // Starting at 33 leaves out Escape (27) and Return (13).
            case 1: push_key(static_cast<SDLKey>(pick(33, SDLK_LAST - 1)), static_cast<uint16_t>(pick(0, 0xFFFF))); break;
            case 2: push_button(pick(0, 1), static_cast<uint8_t>(pick(0, 7))); break;
            case 3: push_motion(static_cast<int16_t>(pick(-300, 300)), static_cast<int16_t>(pick(-300, 300))); break;
            default: push_key(SDLK_a, static_cast<uint16_t>(pick(32, 126))); break;
            }
        }
        poll_events();
        present_frame(video_surface);
        ASSERT_GE(console_scroll, 0);
        ASSERT_LE(console_scroll, 29);
        ASSERT_GE(history_index, 0);
        ASSERT_LE(history_index, 9);
        ASSERT_GE(input_cursor, 0);
        ASSERT_LE(input_cursor, 499);
        // The cursor always stands at the end of the selected line, so its length must match after
        // any mix of typing, deleting and history moves.
        ASSERT_EQ(std::strlen(input_history[history_index]), static_cast<size_t>(input_cursor));
    }
    // The loop measured only the selected line; here each history line must hold its terminator
    // within kLineSize bytes.
    for (const auto& line : input_history) EXPECT_NE(std::memchr(line, '\0', kLineSize), nullptr);
    std::snprintf(scene.name, sizeof scene.name, "%s", "");
    // Every p saved a frame of its own (orvex_flood.orx_MSs.bmp, then -2, -3, ...).
    for (const auto& e : std::filesystem::directory_iterator(testing::TempDir()))
        if (e.path().filename().string().rfind("orvex_flood.orx_", 0) == 0) std::filesystem::remove(e.path());
}

}  // namespace
