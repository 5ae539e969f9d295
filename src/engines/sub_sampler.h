#pragma once
// Adaptive sub-sampling: the tiles of a sub_dis grid are traced at their corners and split
// where the corners disagree; tiles whose corners agree are filled by bilinear interpolation.
#include <cstdint>

#include "engines/render_engine.h"

class SubSampler : public RenderEngine {
public:
    // The grid of sub_dis tiles on all cores, then (with interpolation) the pixels that
    // odd tile sizes leave unfilled.
    void render(Scene& s) override;
};

// Traces and refines the tile with top-left pixel (x, y) and size s >= 1 (corners at
// x + s, y + s), on this thread. Nothing outside the frame is traced, read or written: a
// tile with a corner outside never matches and is split, and a tile with no pixel in the
// frame returns.
void subsample_tile(int64_t x, int64_t y, int64_t s);

// The tests and the fill, for tiles wholly inside the frame.
bool tile_matches(int x, int y, int s);        // colours match and the four corner tags are equal
bool tile_colours_match(int x, int y, int s);  // every corner within sub_var of the mean, per channel
// Fills the tile's s x s pixels (without its right column and bottom row) that the frame
// has not reached by bilinear interpolation of its corner colours, and gives them the tag.
void interpolate_colours(int x, int y, int s, int32_t tag);
// Fills the pixels strictly between (x, y) and (x + s dx, y + s dy), an edge of a tile
// inside the frame, that the frame has not reached, as interpolate_colours fills that edge: the
// same steps between its two corners. Gives them the tag.
void interpolate_colour_line(int x, int y, int dx, int dy, int s, int32_t tag);
