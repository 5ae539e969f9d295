#pragma once
// Deferred shading: the sub-sampling grid is traced for geometry, tiles whose corners see
// one primitive get records interpolated from the corner records, and then every pixel
// of the frame is shaded from its record.
#include <cstdint>

#include "engines/render_engine.h"

class DeferredEngine : public RenderEngine {
public:
    // The grid's geometry on all cores, then every pixel shaded on all cores.
    void render(Scene& s) override;
};

// The deferred counterpart of subsample_tile, with the same rules for tiles past the frame.
void deferred_tile(int64_t x, int64_t y, int64_t s);
// For a tile inside the frame: true when its four corner tags are equal.
bool deferred_tile_check(int x, int y, int s);
// Fills the tile's s x s slots (without its right column and bottom row) that the frame
// has not reached with records interpolated from its corners.
void interpolate_records(int x, int y, int s);
