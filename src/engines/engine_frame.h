#pragma once
// What the engines beyond `normal` share: the part of the frame they may touch, the
// grid's tile size, untraced marks and their random streams.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/debug_log.h"
#include "core/parallel_pixels.h"
#include "core/scene.h"
#include "engines/tile_waves.h"

// The frame's columns and the rows whose pixels and records lie inside the buffers, with
// the scene's width as the row stride (as trace_pixel indexes them). Both 0 for an empty frame.
struct FrameArea {
    int width = 0;
    int height = 0;
};
FrameArea frame_area(const Scene& s);

inline bool in_area(const FrameArea& f, int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < f.width && y < f.height; }

// Pixel (x, y) of frame_image and its slot of pixel_records; (x, y) must lie in frame_area.
inline uint8_t* image_at(Scene& s, int x, int y) {
    return &s.frame_image[(static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)) * 3];
}
inline ShadeRecord& record_at(Scene& s, int x, int y) {
    return s.pixel_records[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
}



// Tile size of the sub-sampling grid: sub_dis, and 1 for anything below 1.
int grid_size(const Scene& s);

// The tile with top-left (x, y) and size s (corners at x + s, y + s) has a pixel in the
// frame / lies wholly inside it, corners included.
inline bool tile_touches_frame(const FrameArea& f, int64_t x, int64_t y, int64_t s) {
    return x < f.width && y < f.height && x + s >= 0 && y + s >= 0;
}
inline bool tile_inside_frame(const FrameArea& f, int64_t x, int64_t y, int64_t s) {
    return x >= 0 && y >= 0 && x + s < f.width && y + s < f.height;
}
// How a corner is traced: trace_pixel, or record_pixel for the geometry alone.
using CornerTrace = void (*)(float x, float y);

// Traces each corner of the tile that lies in the frame and is still UNTRACED, in the
// order top-left, top-right, bottom-left, bottom-right.
void trace_untraced_corners(const FrameArea& f, int64_t x, int64_t y, int64_t s, CornerTrace trace);

// Where a split tile logs "Exiting sub sampler": the sub-sampler before its fourth
// quarter, the deferred engine once all four are done.
enum class ExitLog { kBeforeLastQuarter, kAfterLastQuarter };

// The sub-sampling walk of one grid tile of side s at (x, y): traces its untraced corners
// and splits it into quarters, in row order, until done(x, y, s) says a tile is finished.
// done is asked only of tiles wholly inside the frame, so nothing outside it is read or
// interpolated; quarters with no pixel in the frame end at once.
template <ExitLog exit_log, typename Done>
void refine_tile(const FrameArea& f, int64_t x, int64_t y, int64_t s, CornerTrace trace, const Done& done) {
    int open_splits = 0;  // split tiles whose fourth quarter is the one in hand
    // The fourth quarter continues the loop instead of nesting a call.
    while (tile_touches_frame(f, x, y, s)) {
        const int64_t h = s / 2;
        debug_log(1, "Entering sub sampler: %i, %i, %i\n", static_cast<int>(x), static_cast<int>(y), static_cast<int>(s));
        trace_untraced_corners(f, x, y, s, trace);
        if (s < 2) break;
        if (tile_inside_frame(f, x, y, s) && done(static_cast<int>(x), static_cast<int>(y), static_cast<int>(s))) break;
        refine_tile<exit_log>(f, x, y, h, trace, done);
        refine_tile<exit_log>(f, x + h, y, h, trace, done);
        refine_tile<exit_log>(f, x, y + h, h, trace, done);
        if constexpr (exit_log == ExitLog::kBeforeLastQuarter)
            debug_log(1, "Exiting sub sampler\n");
        else
            ++open_splits;
        x += h;
        y += h;
        s = h;
    }
    for (; open_splits > 0; --open_splits) debug_log(1, "Exiting sub sampler\n");
}

// Tags every slot of pixel_records UNTRACED; shared among the team when called inside a
// parallel region.
void mark_untraced(Scene& s);

// Each engine's own random streams. Seeding from (frame index, part, engine) makes a
// seeded render repeat whichever thread draws them.
enum class EngineStream : uint32_t {
    kSubSampler = 1,
    kSubSamplerGaps,
    kDeferredTiles,
    kDeferredShading,
    kFrameless,
    kFramelessSub,
    kRandomSub,
    kSuperSampler,
};
void seed_engine_stream(EngineStream engine, uint32_t part);

// The sub-sampling grid's frame, shared by the sub-sampler and the deferred engine: untraced
// marks (on all cores), a black image, then every tile of the sub_dis grid from top-left
// (x, y) through refine(f, x, y, size) on all cores with row order's result, each tile's
// random stream seeded from (stream, tile number). Returns the frame area walked.
template <typename Refine>
FrameArea walk_grid(Scene& s, TileWaves& waves, EngineStream stream, Refine refine) {
    debug_log(2, "entering render loop\n");
#pragma omp parallel if (worth_threads(static_cast<long>(s.pixel_records.size())))
    mark_untraced(s);
    std::fill(s.frame_image.begin(), s.frame_image.end(), 0);
    const FrameArea f = frame_area(s);
    const int64_t a = grid_size(s);
    // Tiles start at 0, a, 2a, ... while inside the frame, so the grid covers all of it.
    const int nx = static_cast<int>((f.width + a - 1) / a), ny = static_cast<int>((f.height + a - 1) / a);
    waves.run(nx, ny, worth_threads(static_cast<long>(f.width) * f.height), [&](int i, int j) {
        seed_engine_stream(stream, static_cast<uint32_t>(j) * static_cast<uint32_t>(nx) + i);
        debug_log(1, "Sub-sample @  %i %i\n", static_cast<int>(i * a), static_cast<int>(j * a));
        refine(f, i * a, j * a, a);
    });
    return f;
}
