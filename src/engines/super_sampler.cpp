#include "engines/super_sampler.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <utility>

#include "core/debug_log.h"
#include "core/finished_rows.h"
#include "core/random.h"
#include "core/ray.h"
#include "engines/engine_frame.h"
#include "geometry/primitive.h"
#include "shading/trace.h"

namespace {

constexpr int kHookRows = 10;

// Offset of a jittered sample from its pixel, in double precision: within -0.1500 .. 0.1833
// of the pixel's third k (-1, 0, 1).
float jitter(int k, int pixel) {
    return static_cast<float>(rand15() * 3.0518509e-05 * 0.3333 - 0.15 + k * 0.3333 + pixel);
}

}  // namespace

void sample_pixel(PixelSamples& samples, int c, int r, uint32_t stream) {
    constexpr int kSamples = 9;
    // The nine positions are drawn ahead from the pixel's stream and their primary rays
    // traced together; the stream then starts again for the samples proper. A shader that
    // draws from the stream moves the later positions: a sample whose position is not the
    // one drawn ahead is traced alone.
    float ahead_x[kSamples], ahead_y[kSamples];
    seed_engine_stream(EngineStream::kSuperSampler, stream);
    for (int s = 0, j = -1; j <= 1; ++j) {
        for (int k = -1; k <= 1; ++k, ++s) {
            ahead_x[s] = jitter(k, c);
            ahead_y[s] = jitter(j, r);
        }
    }
    Ray rays[kSamples];
    HitRecord hits[kSamples];
    bool found[kSamples];
    find_primary_hits(ahead_x, ahead_y, kSamples, rays, hits, found);

    seed_engine_stream(EngineStream::kSuperSampler, stream);
    ShadeRecord rec;  // both ways of tracing set every field
    Sample* out = samples.s;
    for (int s = 0, j = -1; j <= 1; ++j) {
        for (int k = -1; k <= 1; ++k, ++out, ++s) {
            out->x = jitter(k, c);
            out->y = jitter(j, r);
            if (std::bit_cast<uint32_t>(out->x) == std::bit_cast<uint32_t>(ahead_x[s]) &&
                std::bit_cast<uint32_t>(out->y) == std::bit_cast<uint32_t>(ahead_y[s])) {
                shade_sample(out->x, out->y, rays[s], hits[s], found[s], rec, out->colour);
            } else {
                trace_sample(out->x, out->y, rec, out->colour);
            }
            if (j == 0 && k == 0) record_at(scene, c, r) = rec;
        }
    }
}

void filter_pixel(const PixelSamples* above, const PixelSamples* row, const PixelSamples* below, int c, int r,
                  int width) {
    // In double, so that equal colours average to exactly that colour.
    double sum[3] = {0, 0, 0};
    int n = 0;
    // A sample lies within -0.15 .. 0.1834 of the centre of its third of its pixel (k / 3
    // off the pixel), so of a neighbour's samples only those in the third next to this
    // pixel can come within 0.6 of it: the others are not looked at, and the sums take the
    // same samples in the same order.
    const auto thirds = [](int d) { return d < 0 ? std::pair{1, 1} : d > 0 ? std::pair{-1, -1} : std::pair{-1, 1}; };
    const PixelSamples* rows[3] = {above, row, below};
    for (int dr = -1; dr <= 1; ++dr) {
        const PixelSamples* samples = rows[dr + 1];
        if (!samples) continue;
        const auto [j_first, j_last] = thirds(dr);
        for (int col = std::max(c - 1, 0); col <= std::min(c + 1, width - 1); ++col) {
            const auto [k_first, k_last] = thirds(col - c);
            for (int j = j_first; j <= j_last; ++j) {
                for (int k = k_first; k <= k_last; ++k) {
                    const Sample& smp = samples[col].s[(j + 1) * 3 + k + 1];
                    if (!(std::fabs(smp.x - c) < 0.6f && std::fabs(smp.y - r) < 0.6f)) continue;
                    ++n;
                    sum[0] += smp.colour.r;
                    sum[1] += smp.colour.g;
                    sum[2] += smp.colour.b;
                }
            }
        }
    }
    assert(n >= 9);  // a pixel's own nine samples always count
    Color colour{static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n)};
    put_pixel(c, r, colour);
}

void SuperSampler::render(Scene& s) {
    const FrameArea f = frame_area(s);
    if (f.width == 0) return;
    const int width = f.width, height = f.height;
    ring_.resize(static_cast<size_t>(kRingRows) * width);
    const auto row_of = [&](int r) -> PixelSamples* {
        return r < 0 || r >= height ? nullptr : &ring_[static_cast<size_t>(r % kRingRows) * width];
    };
    const auto sample = [&](long i, int first) {
        const int r = first + static_cast<int>(i / width), c = static_cast<int>(i % width);
        // One stream per pixel: the samples repeat whichever thread takes the pixel.
        sample_pixel(row_of(r)[c], c, r, static_cast<uint32_t>(r) * static_cast<uint32_t>(width) + c);
    };
    stop_frame = false;
    clear_finished_rows(height);
    // Bands: rows 0 .. 10, then 11 .. 20, 21 .. 30, ...: the hook follows rows 10, 20, ...
    // One loop per band filters the band whose samples are complete and samples the rows
    // the next band needs, so each band costs the threads one meeting.
    const auto band_end = [&](int lo) { return std::min(lo == 0 ? kHookRows : lo + kHookRows - 1, height - 1); };
    int lo = -1, hi = -1;           // the band to filter (none yet)
    int next_lo = 0;                // the band after it
    int first = 0, last = std::min(band_end(0) + 1, height - 1);  // rows to sample now
    while (lo < height) {
        const long filter_count = lo < 0 ? 0 : static_cast<long>(hi - lo + 1) * width;
        const long sample_count = first > last ? 0 : static_cast<long>(last - first + 1) * width;
#pragma omp parallel for schedule(dynamic, 16) if (worth_threads(9 * sample_count + filter_count))
        for (long i = 0; i < sample_count + filter_count; ++i) {
            if (i < sample_count) {
                sample(i, first);
            } else {
                const long k = i - sample_count;
                const int r = lo + static_cast<int>(k / width), c = static_cast<int>(k % width);
                filter_pixel(row_of(r - 1), row_of(r), row_of(r + 1), c, r, width);
            }
        }
        // The loop has ended: the band's pixels are final.
        if (lo >= 0)
            for (int r = lo; r <= hi; ++r) mark_row_finished(r);
        if (lo >= 0 && hi % kHookRows == 0 && hi > 0 && progress_hook) {
            progress_hook(s);
            if (stop_frame) return;
        }
        if (next_lo >= height) break;
        lo = next_lo;
        hi = band_end(lo);
        next_lo = hi + 1;
        first = last + 1;
        last = next_lo < height ? std::min(band_end(next_lo) + 1, height - 1) : height - 1;
    }
}
