/*
 * Builds the state a window test starts from and feeds SDL's queue with synthetic input.
 * open_scene() rebuilds the global scene, opens the window, then drops waiting events and console
 * text. The push helpers only queue an event, so nothing reacts until the queue is polled;
 * type_text() does that itself. fill_frame() and surface_rgb() serve the two ends of presenting,
 * the frame buffer and the surface.
 */
#include "frontend/sdl/window_fixture.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "core/camera.h"
#include "core/debug_log.h"
#include "core/scene.h"
#include "frontend/sdl/console.h"
#include "frontend/sdl/input.h"
#include "frontend/sdl/window.h"
#include "geometry/sphere.h"
#include "shading/shader_registry.h"
#include "support/scene_fixture.h"

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

namespace {

void clear_console() {
    std::memset(console_lines, 0, sizeof console_lines);
    std::memset(status_line, 0, sizeof status_line);
    status_held = false;
    std::memset(input_history, 0, sizeof input_history);
    console_scroll = history_index = input_cursor = 0;
    hold_commands = false;
    run_held_command();  // nothing is left over from an earlier test
}

}  // namespace

void WindowTest::open_scene(int w, int h) {
    // Must precede init_video(): SDL reads the variable when its video subsystem starts.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    reset_scene();
    scene.width = w;
    scene.height = h;
    auto* ball = new Sphere();
    // The box has side 2r and diagonal 2r * sqrt(3), so a diagonal of 20 needs r = 10 / 1.732 =
    // 5.77.
    ball->radius = kSceneDiagonal / 2 / std::sqrt(3.0f);
    ball->shader = shader_lookup("general");
    ball->update();
    add_primitive(ball);
    scene.camera->pos = {0, 0, -10};
    scene.camera->lookat = {0, 0, 0};
    scene.camera->up = {0, 1, 0};
    finish_scene();
    init_video();
    SDL_Event drained;
    while (SDL_PollEvent(&drained)) {
    }
    clear_console();
    debug_level = 3;
}

void WindowTest::TearDown() {
    clear_console();
    reset_scene();
}

void push_key(SDLKey sym, uint16_t unicode) {
    SDL_Event e{};
    e.type = e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    ASSERT_EQ(SDL_PushEvent(&e), 0) << "event queue full";
}

void type_text(const char* text) {
    for (int i = 0; text[i]; ++i) {
        // Unsigned, because tolower() is undefined for negative values. 'A' is sent as sym 97 with
        // unicode 65.
        unsigned char ch = static_cast<unsigned char>(text[i]);
        push_key(static_cast<SDLKey>(std::tolower(ch)), ch);
        // Polls after each 64 keys to stay below the queue's 128 events; events the caller queued
        // earlier are handled then too.
        if (i % 64 == 63) poll_events();
    }
    poll_events();
}

void push_button(bool down, uint8_t button) {
    SDL_Event e{};
    e.type = e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 0) << "event queue full";
}

void push_motion(int16_t xrel, int16_t yrel) {
    SDL_Event e{};
    e.type = e.motion.type = SDL_MOUSEMOTION;
    e.motion.x = 20;
    e.motion.y = 30;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    ASSERT_EQ(SDL_PushEvent(&e), 0) << "event queue full";
}

void fill_frame(Rgb c) {
    for (size_t i = 0; i + 2 < scene.frame_image.size(); i += 3) {
        scene.frame_image[i] = c.r;
        scene.frame_image[i + 1] = c.g;
        scene.frame_image[i + 2] = c.b;
    }
}

Rgb surface_rgb(SDL_Surface* surface, int x, int y) {
    // Needs 32-bit pixels and x, y inside the surface. The pitch counts bytes, so the row is added
    // before the cast.
    uint32_t pixel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch)[x];
    Rgb c;
    SDL_GetRGB(pixel, surface->format, &c.r, &c.g, &c.b);
    return c;
}
