#pragma once
// The one limit on the frame size, shared by scene files, commands and the buffers.
#include <cstdint>

// Frame sides beyond this would need gigabytes of pixel records.
inline constexpr int32_t kMaxFrameSide = 8192;

// The most pixels a frame may have: 4096 x 4096 at start; programs that load scenes by
// the thousand lower it.
extern int64_t max_frame_pixels;

// Fits a frame size to the limit: negative sides become 0, and a frame beyond the limit
// is scaled down by one factor on both sides, so it keeps its shape. Returns whether the
// size changed.
bool fit_frame_size(int32_t& width, int32_t& height);
