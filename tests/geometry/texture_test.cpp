/*
 * Checks bilinear texture sampling and the path-to-index bookkeeping of a texture set. Small
 * images are generated from a function of column and row, so the expected colours can be worked
 * out by hand. Sampling cases pass through one comparison helper that converts expected bytes to
 * the sampler's 0..1 scale. The set test reuses the same 4 x 2 image and runs as one sequence,
 * since its later checks depend on the earlier additions.
 */
#include "geometry/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/texture_set.h"

namespace {

// A texture whose texel (i, j), j counted from the bottom row, is texel(i, j); stored,
// as decoded images are, from the top row down.
template <typename TexelOf>
Texture make_texture(int32_t width, int32_t height, TexelOf texel) {
    // The product is taken in int32_t before the cast, so width * height must fit in that type.
    Texture t{width, height, std::vector<uint8_t>(3 * static_cast<size_t>(width * height))};
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            const Color c = texel(i, j);
            // Flips the row: in a 4 x 2 image texel (0, 0) starts at byte 3 * (1 * 4 + 0) = 12,
            // and texel (3, 1) at byte 9.
            const size_t at = 3 * static_cast<size_t>((height - 1 - j) * width + i);
            // The cast drops fractions, so texel functions should return whole values from 0 to
            // 255.
            t.rgb[at] = static_cast<uint8_t>(c.r);
            t.rgb[at + 1] = static_cast<uint8_t>(c.g);
            t.rgb[at + 2] = static_cast<uint8_t>(c.b);
        }
    return t;
}

// 4 x 2 texels: red by column 0, 10, 50, 250 (uneven, so that each blend of two columns
// gives its own value), green 0 in the bottom row and 200 in the top one, blue 7.
Texture four_by_two() {
    return make_texture(4, 2, [](int32_t i, int32_t j) {
        constexpr float kRed[] = {0, 10, 50, 250};
        return Color{kRed[i], j == 0 ? 0.0f : 200.0f, 7};
    });
}

void expect_colour(Color got, Color texel, const char* what) {
    EXPECT_FLOAT_EQ(got.r, texel.r / 255.0f) << what;
    EXPECT_FLOAT_EQ(got.g, texel.g / 255.0f) << what;
    EXPECT_FLOAT_EQ(got.b, texel.b / 255.0f) << what;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Texel centres lie at (i + 0.5) / width, so u = 0.1875 falls at 0.1875 * 4 - 0.5 = 0.25 between
// columns 0 and 1, giving red 2.5. At u = 0 the position is -0.5, which blends columns 3 and 0
// into 125.
TEST(Texture, SamplesBilinearlyBetweenTexelCentresWithVUpAndRepeating) {
    const Texture t = four_by_two();
    const struct {
        const char* what;
        float u, v;
        Color texel;  // expected, on the 0..255 scale
    } cases[] = {
        {"centre of the bottom-left texel", 0.125f, 0.25f, {0, 0, 7}},
        {"centre of the top-right texel", 0.875f, 0.75f, {250, 200, 7}},
        {"centre of a top texel", 0.375f, 0.75f, {10, 200, 7}},
        {"midway between two columns", 0.25f, 0.25f, {5, 0, 7}},
        {"a quarter of the way", 0.1875f, 0.25f, {2.5f, 0, 7}},
        {"midway between the rows", 0.125f, 0.5f, {0, 100, 7}},
        {"midway between four texels", 0.75f, 0.5f, {150, 100, 7}},
        {"u = 1.25 repeats as 0.25", 1.25f, 0.25f, {5, 0, 7}},
        {"u = -0.25 repeats as 0.75", -0.25f, 0.25f, {150, 0, 7}},
        {"u = 1000.125 repeats as 0.125", 1000.125f, 0.75f, {0, 200, 7}},
        {"the left edge blends the outer columns", 0, 0.25f, {125, 0, 7}},
        {"the right edge too", 1, 0.25f, {125, 0, 7}},
        {"just below 0, a fraction that rounds to 1", -1e-8f, 0.25f, {125, 0, 7}},
        {"the bottom edge blends the outer rows", 0.125f, 0, {0, 100, 7}},
        {"v = -0.25 repeats as 0.75, the top row", 0.125f, -0.25f, {0, 200, 7}},
        {"v = 1.25 repeats as 0.25, the bottom row", 0.125f, 1.25f, {0, 0, 7}},
        {"NaN u reads texel (0, 0)", kNaN, 0.75f, {0, 0, 7}},
        {"infinite v reads texel (0, 0)", 0.875f, kInf, {0, 0, 7}},
        {"both non-finite", -kInf, kNaN, {0, 0, 7}},
    };
    for (const auto& c : cases) expect_colour(sample_texture(t, c.u, c.v), c.texel, c.what);
}

TEST(Texture, OneTexelAndNoTexels) {
    const Texture one = make_texture(1, 1, [](int32_t, int32_t) { return Color{255, 51, 0}; });
    // With one texel every neighbour wraps back to it, so no blend can change the colour.
    for (float uv : {0.0f, 0.3f, 1.0f, -7.5f}) expect_colour(sample_texture(one, uv, 1 - uv), {255, 51, 0}, "1 x 1");
    // Without texels the result is white on the 0..1 scale, hence 1 and not 255.
    const Color white = sample_texture(Texture{}, 0.5f, 0.5f);
    EXPECT_EQ(white.r, 1);
    EXPECT_EQ(white.g, 1);
    EXPECT_EQ(white.b, 1);
}

TEST(TextureSet, HoldsEachPathOnceUntilCleared) {
    TextureSet set;
    EXPECT_EQ(set.index_of("a.png"), -1);
    const int32_t a = set.add("a.png", four_by_two());
    const int32_t b = set.add("b.png", Texture{});
    EXPECT_EQ(set.index_of("a.png"), a);
    EXPECT_EQ(set.index_of("b.png"), b);
    EXPECT_NE(a, b);
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(set.texture(a).width, 4);
    EXPECT_EQ(set.texture(b).width, 0);
    // Lookup is case-sensitive.
    EXPECT_EQ(set.index_of("A.png"), -1);
    set.clear();
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.index_of("a.png"), -1);
}

}  // namespace
