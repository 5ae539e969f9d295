#include "engines/frameless_engines.h"

#include <cstdint>

#include "core/debug_log.h"
#include "core/random.h"
#include "engines/engine_frame.h"
#include "engines/sub_sampler.h"
#include "shading/trace.h"

namespace {

constexpr int kFramelessPixels = 2000;
constexpr int kFramelessTiles = 20;

// trunc(rand15() x range x 1/32767), the product in single precision; a draw of 32767
// gives range itself.
int64_t draw_below(float range) {
    return static_cast<int64_t>(static_cast<float>(rand15()) * range * kInvRandMax);
}

}  // namespace

void FramelessEngine::render(Scene& s) {
    const FrameArea f = frame_area(s);
    if (f.width == 0) return;
    seed_engine_stream(EngineStream::kFrameless, 0);
    for (int i = 0; i < kFramelessPixels; ++i) {
        const int64_t x = draw_below(static_cast<float>(f.width));
        const int64_t y = draw_below(static_cast<float>(f.height));
        // A draw of 32767 lands one past the frame: traced, nothing written.
        trace_pixel(static_cast<float>(x), static_cast<float>(y));
    }
}

namespace {

// One frame of 20 tiles of size sub_dis over the last picture, each placed by
// place(area, a, x, y) from the engine's stream. All are placed before any is traced:
// each pixel traced draws from a stream of its own.
template <typename Place>
void refine_random_tiles(Scene& s, EngineStream stream, Place place) {
    debug_log(2, "entering render loop\n");
    mark_untraced(s);
    const FrameArea f = frame_area(s);
    start_reach(f);
    const int64_t a = grid_size(s);
    seed_engine_stream(stream, 0);
    int64_t x[kFramelessTiles], y[kFramelessTiles];
    for (int i = 0; i < kFramelessTiles; ++i) place(f, a, x[i], y[i]);
    for (int i = 0; i < kFramelessTiles; ++i) subsample_tile(x[i], y[i], a);
}

}  // namespace

void FramelessSubEngine::render(Scene& s) {
    refine_random_tiles(s, EngineStream::kFramelessSub, [](const FrameArea& f, int64_t a, int64_t& x, int64_t& y) {
        const int64_t gx = static_cast<int64_t>(rand15() * kInvRandMax * static_cast<float>(f.width / a));
        const int64_t gy = static_cast<int64_t>(rand15() * kInvRandMax * static_cast<float>(f.height / a));
        debug_log(1, "Sub-sample @  %i %i\n", static_cast<int>(gx), static_cast<int>(gy));  // cell numbers
        x = gx * a;
        y = gy * a;
    });
}

void RandomSubEngine::render(Scene& s) {
    refine_random_tiles(s, EngineStream::kRandomSub, [](const FrameArea& f, int64_t a, int64_t& x, int64_t& y) {
        // With sub_dis beyond the frame the range is negative: the tile then starts left
        // of or above the frame, and only its part inside is refined.
        x = draw_below(static_cast<float>(f.width - a));
        y = draw_below(static_cast<float>(f.height - a));
        debug_log(1, "Sub-sample @  %i %i\n", static_cast<int>(x), static_cast<int>(y));
    });
}
