#pragma once
// What the engines beyond `normal` share: the part of the frame they may touch, the
// grid's tile size, untraced marks and their random streams.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/parallel_pixels.h"
#include "core/scene.h"

// The frame's columns and the rows whose pixels and records lie inside the buffers, with
// the scene's width as the row stride (as trace_pixel indexes them). Both 0 for an empty frame.
struct FrameArea {
    int width = 0;
    int height = 0;
};
FrameArea frame_area(const Scene& s);

inline bool in_area(const FrameArea& f, int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < f.width && y < f.height; }

// Pixel (x, y)'s slot of pixel_records, its bytes of frame_image and its tag; (x, y)
// must lie in frame_area.
inline size_t slot_at(const Scene& s, int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
}
inline uint8_t* image_at(Scene& s, int x, int y) { return &s.frame_image[slot_at(s, x, y) * 3]; }
inline int32_t& tag_at(Scene& s, int x, int y) { return s.pixel_records.tags[slot_at(s, x, y)]; }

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

// The pixels that a sub-sampling frame has reached so far (traced or filled), a byte
// each. The tiles ask it rather than the slots' tags, so that a frame can start without a
// pass over every slot; a slot's tag is set whenever its pixel is reached.
struct ReachMask {
    std::vector<uint8_t> bytes;
    size_t width = 0;
};
extern ReachMask reach_mask;
// No pixel of the frame reached.
void start_reach(const FrameArea& f);
inline bool reached(int x, int y) { return reach_mask.bytes[static_cast<size_t>(y) * reach_mask.width + x] != 0; }
inline void reach(int x, int y) { reach_mask.bytes[static_cast<size_t>(y) * reach_mask.width + x] = 1; }
// Marks the pixel reached; false when the frame had reached it already.
inline bool reach_first(int x, int y) {
    uint8_t& mark = reach_mask.bytes[static_cast<size_t>(y) * reach_mask.width + x];
    if (mark) return false;
    mark = 1;
    return true;
}

// The start and the end of a sub-sampling grid's frame. It ends as if every slot had
// been tagged UNTRACED and the image made black at its start: the pixels the frame did
// not reach are made so at its end (on all cores).
void start_grid_frame(Scene& s);
void finish_grid_frame(Scene& s);
