#pragma once
// Test support for the front end: a real SDL window on the in-memory dummy video
// driver, a small scene behind it, and real events pushed into SDL's queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "core/vec3.h"

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

// Each test gets a fresh scene (one sphere whose box has a diagonal of 20 units, the
// camera at (0, 0, -10) looking at the origin), a window of its size, an empty
// console and an empty event queue. debug_level is 3.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { open_scene(64, 48); }
    void TearDown() override;
    // Rebuilds the scene at w x h and opens the window at that size.
    static void open_scene(int w, int h);
};

inline constexpr float kSceneDiagonal = 20.0f;

void push_key(SDLKey sym, uint16_t unicode = 0);
// One key-down per character, as typed (upper case as with Shift), handling the
// queue as it fills.
void type_text(const char* text);
void push_button(bool down, uint8_t button);
void push_motion(int16_t xrel, int16_t yrel);

// Every pixel of frame_image := c.
void fill_frame(Rgb c);
Rgb surface_rgb(SDL_Surface* surface, int x, int y);
