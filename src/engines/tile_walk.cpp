#include "engines/tile_walk.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <vector>

#include "core/debug_log.h"
#include "core/ray.h"
#include "geometry/primitive.h"
#include "geometry/stack_bvh.h"
#include "shading/trace.h"

namespace {

// A split tile's quarters have nine corners; a row of grid corners goes a packet at a time.
constexpr int kMaxCorners = 9;
static_assert(kRayPacket <= kMaxCorners);

// The primary rays of up to kMaxCorners pixels and what they meet, traced together.
struct CornerHits {
    float x[kMaxCorners], y[kMaxCorners];
    Ray rays[kMaxCorners];
    HitRecord hits[kMaxCorners];
    bool found[kMaxCorners];

    CornerHits(const int* px, const int* py, int count) {
        assert(count <= kMaxCorners);
        for (int i = 0; i < count; ++i) {
            x[i] = static_cast<float>(px[i]);
            y[i] = static_cast<float>(py[i]);
        }
        find_primary_hits(x, y, count, rays, hits, found);
    }
};

struct Tile {
    int64_t x, y, s;
};

// The walk's lists and marks, kept from frame to frame: once the largest frame has been
// walked, no frame allocates. One walk at a time.
struct WalkStore {
    std::vector<Tile> level, next;
    std::vector<uint8_t> final;    // per tile of the level
    std::vector<uint8_t> claimed;  // per pixel, for the grid's walk
};
WalkStore store;

template <typename T>
T* at_least(std::vector<T>& v, size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

uint32_t pixel_number(int x, int y) { return static_cast<uint32_t>(y) * static_cast<uint32_t>(scene.width) + x; }

// The grid's walk claims a corner with an atomic mark per pixel: its slots are all
// UNTRACED when it starts, and a mark stands for a trace done or under way. The tag is
// read only once the mark is ours, so never while a trace writes it: a slot that a fill
// reached is not UNTRACED, and no fill runs while tiles claim corners.
struct MarkClaims {
    uint8_t* marks;
    int width;
    bool claim(int x, int y) const {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        return std::atomic_ref<uint8_t>(marks[at]).exchange(1, std::memory_order_relaxed) == 0 &&
               record_at(scene, x, y).tag == UNTRACED;
    }
};
// One tile's walk runs on one thread and asks the slot's tag, which its trace sets.
struct TagClaims {
    bool claim(int x, int y) const { return record_at(scene, x, y).tag == UNTRACED; }
};

void log_entering(int64_t x, int64_t y, int64_t s) {
    debug_log(1, "Entering sub sampler: %i, %i, %i\n", static_cast<int>(x), static_cast<int>(y), static_cast<int>(s));
}

// Splits tile t: traces the corners of its quarters that lie in the frame and are not
// claimed yet, and appends the quarters of size 2 or more that touch the frame to next.
template <typename Claims>
void split(const FrameArea& f, const Tile& t, const TileRules& rules, const Claims& claims, Tile* next,
           std::atomic<size_t>& next_count) {
    const int64_t h = t.s / 2;
    int xs[kMaxCorners], ys[kMaxCorners], n = 0;
    for (const int64_t y : {t.y, t.y + h, t.y + 2 * h}) {
        for (const int64_t x : {t.x, t.x + h, t.x + 2 * h}) {
            if (!in_area(f, x, y) || !claims.claim(static_cast<int>(x), static_cast<int>(y))) continue;
            xs[n] = static_cast<int>(x);
            ys[n] = static_cast<int>(y);
            ++n;
        }
    }
    if (n > 0) rules.trace(xs, ys, n, rules.stream);
    Tile quarters[4];
    int kept = 0;
    for (const Tile& q : {Tile{t.x, t.y, h}, Tile{t.x + h, t.y, h}, Tile{t.x, t.y + h, h}, Tile{t.x + h, t.y + h, h}}) {
        if (!tile_touches_frame(f, q.x, q.y, q.s)) continue;
        log_entering(q.x, q.y, q.s);
        if (h >= 2) quarters[kept++] = q;
    }
    debug_log(1, "Exiting sub sampler\n");
    if (kept > 0) std::copy(quarters, quarters + kept, next + next_count.fetch_add(kept, std::memory_order_relaxed));
}

// Decides the count tiles of store.level, size by size: the final ones are filled, then
// the others split. Every tile listed has size 2 or more and its corners in the frame
// traced or filled.
template <typename Claims>
void walk(const FrameArea& f, size_t count, const TileRules& rules, const Claims& claims, bool parallel) {
    while (count > 0) {
        // A tile has four quarters, and is final or split.
        Tile* next = at_least(store.next, 4 * count);
        uint8_t* final = at_least(store.final, count);
        const Tile* level = store.level.data();
        std::atomic<size_t> next_size{0};
        // Fills write slots still UNTRACED that no other tile of the size writes, and read
        // corners that were done before the size began.
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
        for (size_t k = 0; k < count; ++k) {
            const Tile& t = level[k];
            final[k] = tile_inside_frame(f, t.x, t.y, t.s) &&
                       rules.is_final(static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.s));
            if (final[k] && rules.fill) rules.fill(static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.s));
        }
        if (rules.fill_edges) {
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
            for (size_t k = 0; k < count; ++k)
                if (final[k])
                    rules.fill_edges(static_cast<int>(level[k].x), static_cast<int>(level[k].y),
                                     static_cast<int>(level[k].s));
        }
#pragma omp parallel for schedule(dynamic, 16) if (parallel)
        for (size_t k = 0; k < count; ++k)
            if (!final[k]) split(f, level[k], rules, claims, next, next_size);
        count = next_size.load();
        std::swap(store.level, store.next);
    }
}

}  // namespace

void trace_corners(const int* x, const int* y, int count, EngineStream stream) {
    CornerHits corners(x, y, count);
    for (int i = 0; i < count; ++i) {
        seed_engine_stream(stream, pixel_number(x[i], y[i]));
        Color colour;
        shade_sample(corners.x[i], corners.y[i], corners.rays[i], corners.hits[i], corners.found[i],
                     record_at(scene, x[i], y[i]), colour);
        put_pixel(x[i], y[i], colour);
    }
}

void record_corners(const int* x, const int* y, int count, EngineStream) {
    CornerHits corners(x, y, count);
    for (int i = 0; i < count; ++i)
        primary_record(corners.x[i], corners.y[i], corners.rays[i], corners.hits[i], corners.found[i],
                       record_at(scene, x[i], y[i]));
}

void refine_grid(const FrameArea& f, int64_t a, const TileRules& rules) {
    assert(a >= 1);
    if (f.width == 0) return;
    // Tiles start at 0, a, 2a, ... while inside the frame, so the grid covers all of it.
    const int64_t nx = (f.width + a - 1) / a, ny = (f.height + a - 1) / a;
    const size_t pixels = static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    const bool parallel = worth_threads(static_cast<int64_t>(pixels));
    uint8_t* marks = at_least(store.claimed, pixels);
    std::fill(marks, marks + pixels, 0);
    // Tiles of one pixel are done once their corners are traced.
    const size_t tiles = a >= 2 ? static_cast<size_t>(nx * ny) : 0;
    Tile* level = at_least(store.level, tiles);
    // The grid's corners, all different: a row of them at a time, in packets.
#pragma omp parallel for schedule(dynamic, 1) if (parallel)
    for (int64_t j = 0; j < ny; ++j) {
        int xs[kMaxCorners], ys[kMaxCorners], n = 0;
        for (int64_t i = 0; i < nx; ++i) {
            const int64_t x = i * a, y = j * a;
            debug_log(1, "Sub-sample @  %i %i\n", static_cast<int>(x), static_cast<int>(y));
            log_entering(x, y, a);
            if (tiles > 0) level[j * nx + i] = {x, y, a};
            marks[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)] = 1;
            xs[n] = static_cast<int>(x);
            ys[n] = static_cast<int>(y);
            if (++n == kRayPacket) {
                rules.trace(xs, ys, n, rules.stream);
                n = 0;
            }
        }
        if (n > 0) rules.trace(xs, ys, n, rules.stream);
    }
    walk(f, tiles, rules, MarkClaims{marks, f.width}, parallel);
}

void refine_tile(const FrameArea& f, int64_t x, int64_t y, int64_t s, const TileRules& rules) {
    assert(s >= 1);
    if (!tile_touches_frame(f, x, y, s)) return;
    log_entering(x, y, s);
    const TagClaims claims;
    int xs[4], ys[4], n = 0;
    for (const int64_t cy : {y, y + s}) {
        for (const int64_t cx : {x, x + s}) {
            if (!in_area(f, cx, cy) || !claims.claim(static_cast<int>(cx), static_cast<int>(cy))) continue;
            xs[n] = static_cast<int>(cx);
            ys[n] = static_cast<int>(cy);
            ++n;
        }
    }
    if (n > 0) rules.trace(xs, ys, n, rules.stream);
    if (s < 2) return;
    *at_least(store.level, 1) = {x, y, s};
    walk(f, 1, rules, claims, false);
}
