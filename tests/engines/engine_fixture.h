#pragma once
// Small scenes for the engine tests: a camera looking along +z at a wall that fills the
// view, shaded by a shader of the test's choice, on a frame of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/debug_log.h"
#include "core/scene.h"
#include "core/shade_record.h"
#include "engines/render_engine.h"

inline constexpr uint8_t kFlat[3] = {40, 120, 201};

// One colour everywhere; fractions that truncate to kFlat.
inline void paint_flat(ShadeRecord&, Color& out) { out = {40.5f, 120.25f, 201.75f}; }
// A different colour in every pixel of the wall: the hit point's x and y in steps of 1/8 unit.
void paint_by_position(ShadeRecord& rec, Color& out);

// The wall at z = 0 (and, when ball_radius > 0, a ball of that radius on the line of
// sight of pixel (0, 0) just in front of it), both with the given shader; no lights.
void make_wall_scene(int width, int height, ShaderFn shader, float ball_radius = 0);
// No primitives: every ray shows the background, shaded by the given shader.
void make_empty_scene(int width, int height, ShaderFn background_shader);

// Runs the engine for one frame and returns the picture.
std::vector<uint8_t> render_with(RenderEngine& engine);
// Every pixel of the frame has the bytes of kFlat.
::testing::AssertionResult all_flat(const std::vector<uint8_t>& image);

// Marks every slot untraced with an impossible direction, so that afterwards
// traced(x, y) tells whether trace_pixel stored a record there.
void forget_traces();
bool traced(int x, int y);

// Replaces progress_hook with one that does nothing while it lives (start-up's hook
// saves the frame to a file).
class QuietProgress {
public:
    QuietProgress();
    ~QuietProgress();

private:
    ProgressHook saved_;
};

// Resets the scene, the frame index and the progress hook around each test.
class EngineTest : public ::testing::Test {
protected:
    void TearDown() override;
    QuietProgress quiet_;
};
