#include "engines/sub_sampler.h"

#include <algorithm>
#include <cassert>

#include "core/debug_log.h"
#include "engines/engine_frame.h"
#include "engines/tile_walk.h"
#include "shading/trace.h"

namespace {

bool subsampled_is_final(int x, int y, int s) { return s <= scene.sub_level || tile_matches(x, y, s); }

void fill_colours(int x, int y, int s) { interpolate_colours(x, y, s, tag_at(scene, x + s, y + s)); }
// A final tile's corners all have one tag.
void fill_colour_line(int x, int y, int dx, int dy, int s) {
    interpolate_colour_line(x, y, dx, dy, s, tag_at(scene, x + s * dx, y + s * dy));
}

// Without interpolation the picture shows the traced pixels only.
TileRules subsampling_rules() {
    if (!interpolate) return {trace_corners, EngineStream::kSubSampler, subsampled_is_final, nullptr, nullptr};
    return {trace_corners, EngineStream::kSubSampler, subsampled_is_final, fill_colours, fill_colour_line};
}

// Odd tiles that split leave pixels nothing fills (grid_leaves_gaps). Those are traced
// here, so that every pixel of the frame is reached.
void trace_gaps(const FrameArea& f) {
#pragma omp parallel for schedule(dynamic, 1) if (worth_threads(static_cast<long>(f.width) * f.height))
    for (int y = 0; y < f.height; ++y) {
        seed_engine_stream(EngineStream::kSubSamplerGaps, static_cast<uint32_t>(y));
        for (int x = 0; x < f.width; ++x)
            if (reach_first(x, y)) trace_pixel(static_cast<float>(x), static_cast<float>(y));
    }
}

}  // namespace

void SubSampler::render(Scene& s) {
    start_grid_frame(s);
    const FrameArea f = frame_area(s);
    refine_grid(f, grid_size(s), subsampling_rules());
    if (interpolate && grid_leaves_gaps(grid_size(s))) trace_gaps(f);
    finish_grid_frame(s);
}

void subsample_tile(int64_t x, int64_t y, int64_t s) { refine_tile(frame_area(scene), x, y, s, subsampling_rules()); }

bool tile_matches(int x, int y, int s) {
    if (!tile_colours_match(x, y, s)) return false;
    const int32_t tag = tag_at(scene, x, y);
    return tag_at(scene, x + s, y) == tag && tag_at(scene, x + s, y + s) == tag &&
           tag_at(scene, x, y + s) == tag;
}

bool tile_colours_match(int x, int y, int s) {
    const uint8_t* corners[4] = {image_at(scene, x, y), image_at(scene, x + s, y), image_at(scene, x, y + s),
                                 image_at(scene, x + s, y + s)};
    const float var = static_cast<float>(scene.sub_var);
    bool pass = true;
    for (int ch = 0; ch < 3 && pass; ++ch) {
        const float mean = (static_cast<float>(corners[0][ch]) + corners[1][ch] + corners[2][ch] + corners[3][ch]) * 0.25f;
        for (const uint8_t* c : corners) pass = pass && mean - var <= c[ch] && c[ch] <= mean + var;
    }
    debug_log(1, "Leaving sub check\n");
    return pass;
}

namespace {

// The corner colours of a tile, per channel.
struct TileCorners {
    float tl[3], tr[3], bl[3], br[3];
    TileCorners(int x, int y, int s)
        : TileCorners(image_at(scene, x, y), image_at(scene, x + s, y), image_at(scene, x, y + s),
                      image_at(scene, x + s, y + s)) {}
    TileCorners(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d) {
        for (int ch = 0; ch < 3; ++ch) {
            tl[ch] = a[ch];
            tr[ch] = b[ch];
            bl[ch] = c[ch];
            br[ch] = d[ch];
        }
    }
    // Bilinear as two steps along the edges and one between them: corners of one colour
    // give exactly that colour, and u or v of exactly 1 gives the far edge's own blend.
    void blend(float u, float v, uint8_t* pixel) const {
        for (int ch = 0; ch < 3; ++ch) {
            const float top = tl[ch] + (tr[ch] - tl[ch]) * u;
            const float bottom = bl[ch] + (br[ch] - bl[ch]) * u;
            pixel[ch] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * v, 0.0f, 255.0f));
        }
    }
};

// Fills the pixel at (x, y) if the frame has not reached it; traced pixels keep their
// colour, and so do those an earlier tile filled.
void fill_pixel(const TileCorners& c, int x, int y, float u, float v, int32_t tag) {
    if (!reach_first(x, y)) return;
    tag_at(scene, x, y) = tag;
    c.blend(u, v, image_at(scene, x, y));
}

}  // namespace

void interpolate_colours(int x, int y, int s, int32_t tag) {
    assert(s > 0 && x >= 0 && y >= 0 && x + s < scene.width);
    debug_log(1, "{interpolate: %i\n", s);
    const TileCorners corners(x, y, s);
    const float w = 1.0f / static_cast<float>(s);
    float v = 0;
    for (int i = 0; i < s; ++i, v += w) {
        float u = 0;
        for (int j = 0; j < s; ++j, u += w) fill_pixel(corners, x + j, y + i, u, v, tag);
    }
    debug_log(1, "}interpolate\n");
}

void interpolate_colour_line(int x, int y, int dx, int dy, int s, int32_t tag) {
    assert(s > 0 && x >= 0 && y >= 0 && x + s * dx < scene.width && y + s * dy < scene.height);
    const uint8_t* from = image_at(scene, x, y);
    const uint8_t* to = image_at(scene, x + s * dx, y + s * dy);
    // Along an edge the tile's blend is the same steps between its two corners.
    const TileCorners ends(from, to, from, to);
    const float w = 1.0f / static_cast<float>(s);
    float t = w;
    for (int k = 1; k < s; ++k, t += w) fill_pixel(ends, x + k * dx, y + k * dy, t, 0.0f, tag);
}
