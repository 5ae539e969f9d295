#include "core/frame_size.h"

#include <algorithm>
#include <cmath>

int64_t max_frame_pixels = 4096 * 4096;

bool fit_frame_size(int32_t& width, int32_t& height) {
    int64_t w = std::max(width, 0), h = std::max(height, 0);
    double factor = 1;
    if (std::max(w, h) > kMaxFrameSide) factor = static_cast<double>(kMaxFrameSide) / std::max(w, h);
    if (w * h > max_frame_pixels) factor = std::min(factor, std::sqrt(static_cast<double>(max_frame_pixels) / (w * h)));
    if (factor < 1) {
        // A side that was there stays at least one pixel.
        auto scaled = [factor](int64_t side) { return side > 0 ? std::max<int64_t>(1, std::floor(side * factor)) : 0; };
        w = scaled(w);
        h = scaled(h);
        // Rounding may leave the product a pixel row above the limit.
        while (w * h > max_frame_pixels) (w >= h ? w : h) -= 1;
    }
    bool changed = w != width || h != height;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return changed;
}
