#include "engines/super_sampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/debug_log.h"
#include "core/random.h"
#include "engines/engine_frame.h"
#include "shading/trace.h"

namespace {

constexpr int kHookRows = 10;

// Offset of a jittered sample from its pixel, in double precision: within -0.1500 .. 0.1833
// of the pixel's third k (-1, 0, 1).
float jitter(int k, int pixel) {
    return static_cast<float>(rand15() * 3.0518509e-05 * 0.3333 - 0.15 + k * 0.3333 + pixel);
}

}  // namespace

void sample_pixel(PixelSamples& samples, int c, int r) {
    Sample* out = samples.s;
    for (int j = -1; j <= 1; ++j) {
        for (int k = -1; k <= 1; ++k, ++out) {
            out->x = jitter(k, c);
            out->y = jitter(j, r);
            ShadeRecord rec;
            trace_sample(out->x, out->y, rec, out->colour);
            if (j == 0 && k == 0) record_at(scene, c, r) = rec;
        }
    }
}

void filter_pixel(const PixelSamples* above, const PixelSamples* row, const PixelSamples* below, int c, int r,
                  int width) {
    // In double, so that equal colours average to exactly that colour.
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (const PixelSamples* samples : {above, row, below}) {
        if (!samples) continue;
        for (int col = std::max(c - 1, 0); col <= std::min(c + 1, width - 1); ++col) {
            for (const Sample& smp : samples[col].s) {
                if (!(std::fabs(smp.x - c) < 0.6f && std::fabs(smp.y - r) < 0.6f)) continue;
                ++n;
                sum[0] += smp.colour.r;
                sum[1] += smp.colour.g;
                sum[2] += smp.colour.b;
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
        seed_engine_stream(EngineStream::kSuperSampler, static_cast<uint32_t>(r) * static_cast<uint32_t>(width) + c);
        sample_pixel(row_of(r)[c], c, r);
    };
    stop_frame = false;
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
