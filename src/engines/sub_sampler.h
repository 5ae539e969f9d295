#pragma once
// Adaptive sub-sampling: the tiles of a sub_dis grid are traced at their corners and split
// where the corners disagree; tiles whose corners agree are filled by bilinear interpolation.
#include <cstdint>

#include "engines/render_engine.h"
#include "engines/tile_waves.h"

class SubSampler : public RenderEngine {
public:
    void render(Scene& s) override;

private:
    TileWaves waves_;  // the grid's order, kept while the grid keeps its size
};

// Traces and refines the tile with top-left pixel (x, y) and size s (corners at x + s,
// y + s). Nothing outside the frame is traced, read or written: a tile with a corner
// outside never matches and is split, and a tile with no pixel in the frame returns.
void subsample_tile(int64_t x, int64_t y, int64_t s);

// The tests and the fill, for tiles wholly inside the frame.
bool tile_matches(int x, int y, int s);        // colours match and the four corner tags are equal
bool tile_colours_match(int x, int y, int s);  // every corner within sub_var of the mean, per channel
void interpolate_colours(int x, int y, int s, int32_t tag);  // (s + 1)^2 pixels, corners included
