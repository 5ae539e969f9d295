#pragma once
// The refinement of sub-sampling tiles, one tile size at a time. Every tile of a size is
// decided from corners traced before that size began, so the tiles of a size never wait
// on each other and the order they are taken in changes nothing. The final tiles of a size
// are filled before the split ones trace, so a split tile takes a corner that a fill
// reached as the fill left it; a corner two split tiles share is traced by one of them,
// from the pixel's own random stream.
#include <cstdint>

#include "engines/engine_frame.h"

// Traces count pixels (x[i], y[i]) of the frame, all different, their primary rays
// together: trace_corners stores colours and records as trace_pixel does, each pixel
// from the random stream (stream, its pixel number); record_corners stores the record
// trace_pixel would hand the shader (primary_record), unshaded, and draws no random
// numbers. Both mark the pixels reached.
using CornerTrace = void (*)(const int* x, const int* y, int count, EngineStream stream);
void trace_corners(const int* x, const int* y, int count, EngineStream stream);
void record_corners(const int* x, const int* y, int count, EngineStream stream);

// What an engine makes of its tiles.
struct TileRules {
    CornerTrace trace;
    EngineStream stream;
    // Asked of a tile of size 2 or more that lies wholly inside the frame, its corners
    // traced: true when it is final, false when it is split into quarters.
    bool (*is_final)(int x, int y, int s);
    // Fills a final tile's s x s pixels (its right column and bottom row belong to the
    // tiles beside and below it); null leaves them as they are.
    void (*fill)(int x, int y, int s);
    // Fills the pixels strictly between (x, y) and (x + s dx, y + s dy), a final tile's
    // edge, as that tile's fill would, where the frame has not reached them: the right column and
    // bottom row of a final tile, which the fill leaves, and which a split tile beside or
    // below it would otherwise trace. Null leaves them to those tiles.
    void (*fill_line)(int x, int y, int dx, int dy, int s);
};

// Refines the tiles of side a with top-left corners 0, a, 2a, ... over the whole frame,
// on all cores. The frame must have reached no pixel yet (start_reach).
void refine_grid(const FrameArea& f, int64_t a, const TileRules& rules);

// Whether refine_grid with tiles of side a can leave pixels that no tile reaches: the
// quarters of a split tile of odd size s >= 3 cover only its first 2 x (s / 2) columns
// and rows.
bool grid_leaves_gaps(int64_t a);

// Refines the one tile with top-left (x, y) and side s on this thread: a corner the frame
// has reached is taken as the frame holds it. Tiles that reach past the frame
// are split until their parts inside it are whole; nothing outside it is touched.
void refine_tile(const FrameArea& f, int64_t x, int64_t y, int64_t s, const TileRules& rules);
