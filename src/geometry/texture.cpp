#include "geometry/texture.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace {

// The two texels along one axis of n texels that a coordinate lies between, and the
// weight of the second.
struct TexelPair {
    int32_t first, second;
    float weight;
};

// The wrap rule, here alone: the image repeats, so only the coordinate's fraction counts
// and the texel beyond either edge is the one at the other edge. (A clamping rule would
// pin t to 0..1 and the pair's indices to 0..n - 1 here.)
TexelPair texel_pair(float t, int32_t n) {
    const float fraction = t - std::floor(t);  // 0 to 1; 1 itself when t is just below an integer
    const float x = fraction * static_cast<float>(n) - 0.5f;  // in texel centres: -0.5 to n - 0.5
    const float base = std::floor(x);
    const auto i = static_cast<int32_t>(base);
    assert(i >= -1 && i < n);
    return {i < 0 ? n - 1 : i, i + 1 == n ? 0 : i + 1, x - base};
}

Color texel(const Texture& texture, int32_t i, int32_t j) {
    // j counts from the bottom; the rows are stored from the top.
    const size_t at = 3 * (static_cast<size_t>(texture.height - 1 - j) * static_cast<size_t>(texture.width) +
                           static_cast<size_t>(i));
    return {static_cast<float>(texture.rgb[at]), static_cast<float>(texture.rgb[at + 1]),
            static_cast<float>(texture.rgb[at + 2])};
}

Color mix(Color a, Color b, float weight) { return a + (b - a) * weight; }

Color unit_scale(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f}; }

}  // namespace

Color sample_texture(const Texture& texture, float u, float v) {
    if (texture.width <= 0 || texture.height <= 0) return {1, 1, 1};
    assert(texture.rgb.size() == 3 * static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height));
    if (!std::isfinite(u) || !std::isfinite(v)) return unit_scale(texel(texture, 0, 0));
    const TexelPair x = texel_pair(u, texture.width);
    const TexelPair y = texel_pair(v, texture.height);
    const Color below = mix(texel(texture, x.first, y.first), texel(texture, x.second, y.first), x.weight);
    const Color above = mix(texel(texture, x.first, y.second), texel(texture, x.second, y.second), x.weight);
    return unit_scale(mix(below, above, y.weight));
}
