#include "engines/sub_sampler.h"

#include <algorithm>
#include <cassert>

#include "core/debug_log.h"
#include "engines/engine_frame.h"
#include "shading/trace.h"

namespace {

// Fills a tile whose corners match (or at sub_level and below) by interpolation.
bool interpolate_if_done(int x, int y, int s) {
    if (s > scene.sub_level && !tile_matches(x, y, s)) return false;
    if (interpolate) interpolate_colours(x, y, s, record_at(scene, x + s, y + s).tag);
    return true;
}

void refine_subsampled(const FrameArea& f, int64_t x, int64_t y, int64_t s) {
    refine_tile<ExitLog::kBeforeLastQuarter>(f, x, y, s, trace_pixel, interpolate_if_done);
}

// Odd tiles that split leave pixels nothing fills: the halves of a tile of size s cover
// its first 2 x (s / 2) + 1 columns and rows, and their far edge is nobody's corner. Those
// are traced here, so that every pixel of the frame is reached.
void trace_gaps(const FrameArea& f) {
#pragma omp parallel for schedule(dynamic, 1) if (worth_threads(static_cast<long>(f.width) * f.height))
    for (int y = 0; y < f.height; ++y) {
        seed_engine_stream(EngineStream::kSubSamplerGaps, static_cast<uint32_t>(y));
        for (int x = 0; x < f.width; ++x)
            if (record_at(scene, x, y).tag == UNTRACED) trace_pixel(static_cast<float>(x), static_cast<float>(y));
    }
}

}  // namespace

void SubSampler::render(Scene& s) {
    const FrameArea f = walk_grid(s, waves_, EngineStream::kSubSampler, refine_subsampled);
    // Without interpolation the picture shows the traced pixels only.
    if (interpolate) trace_gaps(f);
}

void subsample_tile(int64_t x, int64_t y, int64_t s) { refine_subsampled(frame_area(scene), x, y, s); }

bool tile_matches(int x, int y, int s) {
    if (!tile_colours_match(x, y, s)) return false;
    const int32_t tag = record_at(scene, x, y).tag;
    return record_at(scene, x + s, y).tag == tag && record_at(scene, x + s, y + s).tag == tag &&
           record_at(scene, x, y + s).tag == tag;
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

void interpolate_colours(int x, int y, int s, int32_t tag) {
    assert(s > 0 && x >= 0 && y >= 0 && x + s < scene.width);
    debug_log(1, "{interpolate: %i\n", s);
    float tl[3], tr[3], bl[3], br[3];
    for (int ch = 0; ch < 3; ++ch) {
        tl[ch] = image_at(scene, x, y)[ch];
        tr[ch] = image_at(scene, x + s, y)[ch];
        bl[ch] = image_at(scene, x, y + s)[ch];
        br[ch] = image_at(scene, x + s, y + s)[ch];
    }
    const float w = 1.0f / static_cast<float>(s);
    float v = 0;
    for (int i = 0; i <= s; ++i, v += w) {
        uint8_t* pixel = image_at(scene, x, y + i);
        ShadeRecord* slot = &record_at(scene, x, y + i);
        float u = 0;
        for (int j = 0; j <= s; ++j, u += w, pixel += 3, ++slot) {
            slot->tag = tag;
            // Bilinear as two steps along the edges and one between them: corners of one
            // colour give exactly that colour, whatever rounding the weights carry.
            for (int ch = 0; ch < 3; ++ch) {
                const float top = tl[ch] + (tr[ch] - tl[ch]) * u;
                const float bottom = bl[ch] + (br[ch] - bl[ch]) * u;
                pixel[ch] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * v, 0.0f, 255.0f));
            }
        }
    }
    debug_log(1, "}interpolate\n");
}
