#pragma once
// Pixel helpers the post filters share: frame geometry and the byte conversion.
#include <cstddef>
#include <cstdint>

#include "core/parallel_pixels.h"
#include "core/scene.h"

// Bytes of the frame in use: 3 per pixel, width x height.
inline size_t frame_bytes() { return static_cast<size_t>(scene.width) * static_cast<size_t>(scene.height) * 3; }

// Clamped to 0..255 and truncated toward zero; NaN gives 0. Branch-free, so loops vectorise.
inline uint8_t clamp_byte(float v) {
    v = v > 0 ? v : 0;
    v = v < 255 ? v : 255;
    return static_cast<uint8_t>(v);
}

inline bool worth_threads(int width, int height) { return worth_threads(int64_t{width} * height); }

// Runs f(first byte of row y, bytes per row) over the frame's rows in parallel. Each call may
// only write its own row, so the result is the same for any number of threads.
template <typename RowFn>
void for_each_row(RowFn f) {
    const int height = scene.height;
    const size_t row_bytes = static_cast<size_t>(scene.width) * 3;
#pragma omp parallel for schedule(static) if (worth_threads(scene.width, height))
    for (int y = 0; y < height; ++y) f(static_cast<size_t>(y) * row_bytes, row_bytes);
}
