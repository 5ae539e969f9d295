#include "engines/super_sampler.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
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
            if (j == 0 && k == 0) scene.pixel_records.store(slot_at(scene, c, r), rec);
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
    chunks_done_.assign(static_cast<size_t>(height), 0);
    rows_ready_.assign(static_cast<size_t>(height), 0);
    const auto row_of = [&](int r) -> PixelSamples* {
        return r < 0 || r >= height ? nullptr : &ring_[static_cast<size_t>(r % kRingRows) * width];
    };
    const int chunks_per_row = (width + kChunkPixels - 1) / kChunkPixels;
    const long chunks = static_cast<long>(chunks_per_row) * height;
    // Rows r - 1 .. r + 1 that lie in the frame: the rows the filter of row r reads.
    const auto rows_read = [&](int r) { return std::min(r + 1, height - 1) - std::max(r - 1, 0) + 1; };
    const auto filter_row = [&](int r) {
        for (int c = 0; c < width; ++c) filter_pixel(row_of(r - 1), row_of(r), row_of(r + 1), c, r, width);
        mark_row_finished(r);
    };
    // A row's slot of the ring is free once the filters of the rows that read the row
    // before it there have run.
    const auto slot_free = [&](int r) {
        const int old = r - kRingRows;
        for (int q = std::max(old - 1, 0); q <= old + 1; ++q)
            if (!row_finished(q)) return false;
        return true;
    };
    // On a cache line of its own: every chunk writes it, and the frame's sizes beside it
    // are read for every pixel.
    struct alignas(64) {
        std::atomic<long> value{0};
    } next_chunk;
    std::atomic<bool> stopping{false};
    stop_frame = false;
    clear_finished_rows(height);
    int next_hook = kHookRows;  // the row after which the hook is called next
    int finished_prefix = 0;    // rows 0 .. finished_prefix - 1 are final (the calling thread's count)
    const auto call_hooks = [&] {
        while (finished_prefix < height && row_finished(finished_prefix)) ++finished_prefix;
        for (; next_hook < finished_prefix && progress_hook; next_hook += kHookRows) {
            progress_hook(s);
            if (stop_frame) {
                stopping.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };
    // Chunks of a row's pixels are handed out in row order, and no thread waits for
    // another's chunk: whoever completes the last row a filter reads filters that row. A
    // thread waits only when the ring slot it is to fill still holds a row some filter
    // reads, and every such row was handed out before.
#pragma omp parallel if (worth_threads(9L * width * height))
    {
        const bool calls_hook = omp_get_thread_num() == 0;
        for (long i; !stopping.load(std::memory_order_relaxed) &&
                     (i = next_chunk.value.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
            const int r = static_cast<int>(i / chunks_per_row);
            const int first = static_cast<int>(i % chunks_per_row) * kChunkPixels;
            const int last = std::min(first + kChunkPixels, width);
            while (!slot_free(r) && !stopping.load(std::memory_order_relaxed)) {
            }
            if (stopping.load(std::memory_order_relaxed)) break;
            PixelSamples* samples = row_of(r);
            for (int c = first; c < last; ++c)
                // One stream per pixel: the samples repeat whichever thread takes the pixel.
                sample_pixel(samples[c], c, r, static_cast<uint32_t>(r) * static_cast<uint32_t>(width) + c);
            if (std::atomic_ref<int>(chunks_done_[r]).fetch_add(1, std::memory_order_acq_rel) + 1 == chunks_per_row) {
                for (int q = std::max(r - 1, 0); q <= std::min(r + 1, height - 1); ++q)
                    if (std::atomic_ref<int>(rows_ready_[q]).fetch_add(1, std::memory_order_acq_rel) + 1 == rows_read(q))
                        filter_row(q);
            }
            if (calls_hook) call_hooks();
        }
    }
    // Hooks the other threads' rows earned after this thread's last chunk.
    if (!stopping.load(std::memory_order_relaxed)) call_hooks();
}
